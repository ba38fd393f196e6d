// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/engines/CryptUnit.h"

#include <cstdint>
#include <string_view>

// 42 characters; changing it makes every existing engine file unreadable.
const char* const kDefaultDataFileKey = "Tarnwell-Questrel/engines:keep-it-together";
static_assert(std::string_view("Tarnwell-Questrel/engines:keep-it-together").size() == 42);

// Rotates the 8 bits left by r mod 8. Example: rotl(0x81, 1) = 0x03.
static uint8_t rotl(uint8_t b, unsigned r) {
    r &= 7;
    return r ? static_cast<uint8_t>((b << r) | (b >> (8 - r))) : b;
}

static uint8_t rotr(uint8_t b, unsigned r) {
    r &= 7;
    return r ? static_cast<uint8_t>((b >> r) | (b << (8 - r))) : b;
}

// Each key byte makes a full pass over the buffer: XOR with it, then rotate left by its value mod
// 8. The cost is length times key size, and an empty key leaves the buffer unchanged.
void EncryptBuffer(const std::string& key, char* buffer, size_t length) {
    for (unsigned char c : key) {
        for (size_t i = 0; i < length; ++i) {
            uint8_t b = static_cast<uint8_t>(buffer[i]) ^ c;
            buffer[i] = static_cast<char>(rotl(b, c % 8));
        }
    }
}

// Undoes EncryptBuffer by walking the key from its last byte and, within each pass, reversing the
// steps: rotate right first, then XOR.
void DecryptBuffer(const std::string& key, char* buffer, size_t length) {
    for (auto it = key.rbegin(); it != key.rend(); ++it) {
        unsigned char c = static_cast<unsigned char>(*it);
        for (size_t i = 0; i < length; ++i) {
            uint8_t b = rotr(static_cast<uint8_t>(buffer[i]), c % 8);
            buffer[i] = static_cast<char>(b ^ c);
        }
    }
}
