#pragma once
// Protects secrets kept in the settings file (the proxy password) with a per-user key
// held in a separate file readable only by the user.

#include <string>

// The protected form always starts with this prefix; anything else is clear text.
extern const char* const kProtectedPrefix;

// `keyPath` empty means the user's key file beside the settings file.
std::string ProtectSecret(const std::string& clear, const std::string& keyPath = {});
// Clear text for a protected value; a value without the prefix is returned as it is.
// A value that cannot be unprotected (key lost) gives "" and false.
bool UnprotectSecret(const std::string& stored, std::string& clear, const std::string& keyPath = {});
std::string DefaultSecretKeyPath();
