// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Why a file could not be read or written, in the interface language.

#include <QString>

#include "core/shell/ErrorDetail.h"

// The reason alone ("access is denied").
QString ErrorReasonText(const TErrorDetail& error);
// "file: reason" when the detail names a file or link, else the reason.
QString ErrorDetailText(const TErrorDetail& error);
