// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shell/SecretBox.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <mutex>

#include "core/shell/FileUtil.h"
#include "core/shell/LogUnit.h"

// ProtectSecret puts this prefix on every value it produces. UnprotectSecret treats a stored value
// without it as clear text, so changing it would make existing protected values read back in their
// encoded form.
const char* const kProtectedPrefix = "protected:v1:";

namespace {
// Sizes for AES-256-GCM. The stored blob is nonce, then ciphertext, then tag, so a 5-byte secret
// gives 12 + 5 + 16 = 33 bytes before base64.
constexpr int kKeyLen = 32, kNonceLen = 12, kTagLen = 16;
// Any group or other bit, read or write, counts; readKey narrows such a file to owner read and
// write before using it.
constexpr QFileDevice::Permissions kOthersMayRead =
    QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther;

// An empty path selects the default per-user key file; any other path is used as given.
std::string resolveKeyPath(const std::string& keyPath) {
    return keyPath.empty() ? DefaultSecretKeyPath() : keyPath;
}

// Result of readKey: Read only for exactly kKeyLen bytes, Missing when no file exists, Damaged for
// any other length, Unreadable when the mode cannot be narrowed or the file cannot be opened.
enum class TKeyState { Read, Missing, Damaged, Unreadable };

// A key file that others may read is a key others may have had: it is taken back to the
// user alone (and the log says so), or refused when its mode cannot be changed.
TKeyState readKey(const std::string& keyPath, QByteArray& key) {
    QFile f(QString::fromStdString(keyPath));
    if (!f.exists())
        return TKeyState::Missing;
    // Permissions are checked and narrowed before the key is read, so a key is never used from a
    // file that stays open to others.
    if (f.permissions() & kOthersMayRead) {
        if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return TKeyState::Unreadable;
        PostLogNotice('T', "The key file " + keyPath +
                               " was readable by others; it is now readable by its owner only");
    }
    if (!f.open(QIODevice::ReadOnly))
        return TKeyState::Unreadable;
    // Asking for one byte more than the key length tells an over-long file from a correct one: 33
    // bytes read gives Damaged, as does a 10-byte file.
    key = f.read(kKeyLen + 1);
    return key.size() == kKeyLen ? TKeyState::Read : TKeyState::Damaged;
}

// Reads the user's key, creating it (mode 0600) when it does not exist yet.
bool userKey(const std::string& keyPath, QByteArray& key, std::string& error) {
    // Only a missing file leads on to making a new key. A damaged or unreadable one fails, so the
    // secrets it protects are not lost by overwriting it.
    switch (readKey(keyPath, key)) {
    case TKeyState::Read:
        return true;
    case TKeyState::Damaged:
        error = "the key file " + keyPath +
                " is damaged (remove it to make a new key; the stored proxy "
                "password is then lost)";
        return false;
    case TKeyState::Unreadable:
        error = "the key file " + keyPath + " cannot be read or made private";
        return false;
    case TKeyState::Missing:
        break;
    }
    key.resize(kKeyLen);
    // RAND_bytes returns 1 on success; any other result means no key is made and nothing is
    // written.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeyLen) != 1) {
        error = "no random key could be made";
        return false;
    }
    // The key's folder is created first so that the write below can succeed in a fresh profile.
    QDir().mkpath(QFileInfo(QString::fromStdString(keyPath)).absolutePath());
    std::string why;
    // The key is written owner-only; on failure the generated key is dropped and `error` carries
    // the reason.
    if (!WriteFileAtomic(keyPath, key.toStdString(), &why, TFileAccess::OwnerOnly)) {
        error = "the key file " + keyPath + " cannot be written: " + why;
        return false;
    }
    return true;
}

// std::call_once logs at most one notice per process, with the reason of whichever failure in
// UnprotectSecret comes first; later reasons are not logged.
void warnOnceLost(const std::string& why) {
    static std::once_flag once;
    std::call_once(once, [&] {
        PostLogNotice('T',
                      "The stored proxy password could not be decrypted (" + why +
                          "); it is kept as stored, for the key to be restored, until a new one is entered");
    });
}
} // namespace

std::string DefaultSecretKeyPath() {
    return (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/Tarnwell/Questrel.key"))
        .toStdString();
}

bool ProtectSecret(const std::string& clear, std::string& stored, std::string* error,
                   const std::string& keyPath) {
    // `stored` is cleared first, so every failure return leaves it empty. An empty secret gives ""
    // without touching the key file.
    stored.clear();
    if (clear.empty())
        return true;
    QByteArray key;
    std::string why;
    if (!userKey(resolveKeyPath(keyPath), key, why)) {
        if (error)
            *error = why;
        return false;
    }
    // One buffer holds nonce, ciphertext and tag in that order. GCM ciphertext is as long as the
    // clear text, so the tag starts at byte 12 + clear.size().
    QByteArray out(kNonceLen + static_cast<int>(clear.size()) + kTagLen, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    auto* cipher = nonce + kNonceLen;
    auto* tag = cipher + clear.size();
    // A fresh random nonce for each call, since GCM must not reuse a nonce with the same key.
    if (RAND_bytes(nonce, kNonceLen) != 1) {
        if (error)
            *error = "no random nonce could be made";
        return false;
    }
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    // The chain stops at the first step that does not return 1; the context is freed below whether
    // or not the chain succeeded.
    bool ok = ctx &&
              EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                                 reinterpret_cast<const unsigned char*>(key.constData()), nonce) == 1 &&
              EVP_EncryptUpdate(ctx, cipher, &len, reinterpret_cast<const unsigned char*>(clear.data()),
                                static_cast<int>(clear.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx, cipher + len, &len) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagLen, tag) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) {
        if (error)
            *error = "the secret could not be encrypted";
        return false;
    }
    // The stored form is the prefix followed by the base64 of the whole nonce, ciphertext and tag
    // buffer.
    stored = kProtectedPrefix + out.toBase64().toStdString();
    return true;
}

bool UnprotectSecret(const std::string& stored, std::string& clear, const std::string& keyPath) {
    const std::string prefix = kProtectedPrefix;
    // Only the first prefix-length characters are compared; a shorter string never matches and is
    // taken as clear text.
    if (stored.compare(0, prefix.size(), prefix) != 0) {
        clear = stored; // found in clear: accepted, protected at the next save
        return true;
    }
    clear.clear();
    const QByteArray blob = QByteArray::fromBase64(QByteArray::fromStdString(stored.substr(prefix.size())));
    // Fewer than 28 decoded bytes cannot hold both nonce and tag; exactly 28 decodes to an empty
    // secret.
    if (blob.size() < kNonceLen + kTagLen) {
        warnOnceLost("the stored value is damaged");
        return false;
    }
    QByteArray key;
    const std::string path = resolveKeyPath(keyPath);
    // Unlike ProtectSecret, this uses readKey rather than userKey, so a missing key is never
    // created here: a new key could not decrypt the value anyway.
    switch (readKey(path, key)) {
    case TKeyState::Read:
        break;
    case TKeyState::Missing:
        warnOnceLost("the key file " + path + " is missing");
        return false;
    case TKeyState::Damaged:
        warnOnceLost("the key file " + path + " is damaged");
        return false;
    case TKeyState::Unreadable:
        warnOnceLost("the key file " + path + " cannot be read");
        return false;
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(blob.constData());
    const auto* cipher = nonce + kNonceLen;
    const int cipherLen = static_cast<int>(blob.size()) - kNonceLen - kTagLen;
    std::string plain(static_cast<size_t>(cipherLen), '\0');
    // The last 16 bytes are the tag; cipherLen counts the bytes between the nonce and the tag.
    QByteArray tag = blob.right(kTagLen);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    // The tag is set before DecryptFinal, which verifies it. A wrong key or altered data fails
    // there, and `clear` stays empty.
    bool ok = ctx &&
              EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                                 reinterpret_cast<const unsigned char*>(key.constData()), nonce) == 1 &&
              EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len, cipher,
                                cipherLen) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagLen, tag.data()) == 1 &&
              EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &len) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) {
        warnOnceLost("it was not made with the key in " + path);
        return false;
    }
    clear = plain;
    return true;
}
