#include "core/shell/SecretBox.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <openssl/evp.h>
#include <openssl/rand.h>

const char* const kProtectedPrefix = "protected:v1:";

namespace {
constexpr int kKeyLen = 32, kNonceLen = 12, kTagLen = 16;

std::string resolveKeyPath(const std::string& keyPath) {
    return keyPath.empty() ? DefaultSecretKeyPath() : keyPath;
}

// Reads the user's key, creating it (mode 0600) when it does not exist yet.
bool userKey(const std::string& keyPath, QByteArray& key, bool create) {
    QFile f(QString::fromStdString(keyPath));
    if (f.open(QIODevice::ReadOnly)) {
        key = f.readAll();
        return key.size() == kKeyLen;
    }
    if (!create)
        return false;
    key.resize(kKeyLen);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeyLen) != 1)
        return false;
    QDir().mkpath(QFileInfo(f).absolutePath());
    QSaveFile out(QString::fromStdString(keyPath));
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(key);
    return out.commit();
}
} // namespace

std::string DefaultSecretKeyPath() {
    return (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/Tarnwell/Questrel.key"))
        .toStdString();
}

std::string ProtectSecret(const std::string& clear, const std::string& keyPath) {
    if (clear.empty())
        return {};
    QByteArray key;
    if (!userKey(resolveKeyPath(keyPath), key, true))
        return {};
    QByteArray out(kNonceLen + static_cast<int>(clear.size()) + kTagLen, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    auto* cipher = nonce + kNonceLen;
    auto* tag = cipher + clear.size();
    if (RAND_bytes(nonce, kNonceLen) != 1)
        return {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    bool ok = ctx &&
              EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                                 reinterpret_cast<const unsigned char*>(key.constData()), nonce) == 1 &&
              EVP_EncryptUpdate(ctx, cipher, &len, reinterpret_cast<const unsigned char*>(clear.data()),
                                static_cast<int>(clear.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx, cipher + len, &len) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagLen, tag) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return {};
    return kProtectedPrefix + out.toBase64().toStdString();
}

bool UnprotectSecret(const std::string& stored, std::string& clear, const std::string& keyPath) {
    const std::string prefix = kProtectedPrefix;
    if (stored.compare(0, prefix.size(), prefix) != 0) {
        clear = stored; // found in clear: accepted, protected at the next save
        return true;
    }
    clear.clear();
    const QByteArray blob = QByteArray::fromBase64(QByteArray::fromStdString(stored.substr(prefix.size())));
    QByteArray key;
    if (blob.size() < kNonceLen + kTagLen || !userKey(resolveKeyPath(keyPath), key, false))
        return false;
    const auto* nonce = reinterpret_cast<const unsigned char*>(blob.constData());
    const auto* cipher = nonce + kNonceLen;
    const int cipherLen = static_cast<int>(blob.size()) - kNonceLen - kTagLen;
    std::string plain(static_cast<size_t>(cipherLen), '\0');
    QByteArray tag = blob.right(kTagLen);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    bool ok = ctx &&
              EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                                 reinterpret_cast<const unsigned char*>(key.constData()), nonce) == 1 &&
              EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len, cipher,
                                cipherLen) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagLen, tag.data()) == 1 &&
              EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &len) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return false;
    clear = plain;
    return true;
}
