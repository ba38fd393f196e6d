// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's own state files in the user's state folder (engine rests, engine statistics):
// one JSON object each, written whole through a temporary file renamed over the old one. A file
// that cannot be read as such is set aside beside itself, never a reason to stop.

#include <QJsonObject>
#include <string>

// Reads the object of `path`. A missing file gives an empty object and true. A damaged one
// (unreadable, too large, or not a JSON object) is renamed to
// "<path>.damaged-<date and time>", gives an empty object and false, with `note` saying what
// happened for the log.
bool ReadStateFile(const std::string& path, QJsonObject& object, std::string* note = nullptr);

bool WriteStateFile(const std::string& path, const QJsonObject& object, std::string* error = nullptr);

// The per-engine state files hold {"format": 1, "engines": {NAME: {...}, ...}}; these read and
// write the "engines" object (fields a later format adds are read past).
bool ReadEngineObjects(const std::string& path, QJsonObject& engines, std::string* note = nullptr);
bool WriteEngineObjects(const std::string& path, const QJsonObject& engines, std::string* error = nullptr);
