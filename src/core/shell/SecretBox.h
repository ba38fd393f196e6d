// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Protects secrets kept in the settings file (the proxy password) with a per-user key
// held in a separate file readable only by the user. A desktop secret service is not used:
// the key file is the one store (see the README).

#include <string>

// The protected form always starts with this prefix; anything else is clear text.
extern const char* const kProtectedPrefix;

// `keyPath` empty means the user's key file beside the settings file. A missing key file is
// created; a damaged one (not a key) is never replaced, since that would lose the secrets it
// protects: the call fails and says so in `error`. An empty secret is stored as "".
bool ProtectSecret(const std::string& clear, std::string& stored, std::string* error = nullptr,
                   const std::string& keyPath = {});
// Clear text for a protected value; a value without the prefix is returned as it is.
// A value that cannot be unprotected (key lost or damaged) gives "" and false, and the first
// such failure of the process is noted in the log.
bool UnprotectSecret(const std::string& stored, std::string& clear, const std::string& keyPath = {});
std::string DefaultSecretKeyPath();
