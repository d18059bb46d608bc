// Secret protection on Linux: AES-256-GCM under a random per-user key.
//
// The key is 32 random bytes in "Copperquill.key" beside the log directory
// (for ~/.local/state/Copperquill that is ~/.local/state/Copperquill.key), so
// it is not inside the data folder and does not travel with a copy of
// data.json. It is created on first use with mode 0600 and published with
// link(), so two processes racing to create it agree on one key. A key file
// that is a symlink, not ours, readable by others or of the wrong size is not
// used.
//
// Protected form: "cqenc1:" + base64(nonce[12] | ciphertext | tag[16]).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <memory>
#include <optional>

#include "platform/dirs.hpp"
#include "platform/platform.hpp"

namespace cq::platform {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMarker = "cqenc1:";
constexpr std::size_t kKeySize = 32, kNonceSize = 12, kTagSize = 16;
using Key = std::array<unsigned char, kKeySize>;

fs::path key_file() {
    fs::path parent = log_dir().parent_path();
    if (parent.empty()) parent = ".";
    return parent / "Copperquill.key";
}

std::optional<Key> read_key(const fs::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    Key key{};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 &&
              st.st_size == static_cast<off_t>(kKeySize) &&
              ::read(fd, key.data(), kKeySize) == static_cast<ssize_t>(kKeySize);
    ::close(fd);
    if (!ok) return std::nullopt;
    return key;
}

bool create_key(const fs::path& file) {
    Key key{};
    if (RAND_bytes(key.data(), kKeySize) != 1) return false;
    std::string tmp = file.string() + ".XXXXXX";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) return false;
    bool ok = ::write(fd, key.data(), kKeySize) == static_cast<ssize_t>(kKeySize) && ::fsync(fd) == 0;
    ::close(fd);
    // link() never replaces: a key another process published first wins.
    if (ok) ok = ::link(tmp.c_str(), file.c_str()) == 0 || errno == EEXIST;
    ::unlink(tmp.c_str());
    return ok;
}

std::optional<Key> user_key(bool create) {
    fs::path file = key_file();
    if (auto key = read_key(file)) return key;
    if (!create || !create_key(file)) return std::nullopt;
    return read_key(file);
}

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

std::string base64_encode(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Strict: only the standard alphabet, length a multiple of 4, '=' only as
// padding at the end, unused bits zero (the text is the canonical encoding).
std::optional<std::string> base64_decode(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::size_t pad = 0;
    while (pad < 2 && text[text.size() - 1 - pad] == '=') ++pad;
    for (std::size_t i = 0; i < text.size() - pad; ++i) {
        char c = text[i];
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (!ok) return std::nullopt;
    }
    std::string out(text.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(n) - pad);
    if (base64_encode(out) != text) return std::nullopt;
    return out;
}

}  // namespace

std::string protect_secret(std::string_view clear) {
    if (clear.empty()) return {};
    // Without a usable key the secret is not kept at all rather than in the clear.
    auto key = user_key(true);
    if (!key) return {};
    std::string sealed(kNonceSize + clear.size() + kTagSize, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    auto* body = nonce + kNonceSize;
    if (RAND_bytes(nonce, kNonceSize) != 1) return {};
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) == 1 &&
              EVP_EncryptUpdate(ctx.get(), body, &len, reinterpret_cast<const unsigned char*>(clear.data()),
                                static_cast<int>(clear.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx.get(), body + len, &len) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, body + clear.size()) == 1;
    if (!ok) return {};
    return std::string(kMarker) + base64_encode(sealed);
}

bool is_protected_form(std::string_view stored) { return stored.starts_with(kMarker); }

bool unprotect_secret(std::string_view stored, std::string& clear) {
    if (stored.substr(0, kMarker.size()) != kMarker) return false;
    auto sealed = base64_decode(stored.substr(kMarker.size()));
    if (!sealed || sealed->size() < kNonceSize + kTagSize) return false;
    auto key = user_key(false);
    if (!key) return false;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed->data());
    const auto* body = nonce + kNonceSize;
    std::size_t body_size = sealed->size() - kNonceSize - kTagSize;
    std::string out(body_size, '\0');
    auto* out_bytes = reinterpret_cast<unsigned char*>(out.data());
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) == 1 &&
              EVP_DecryptUpdate(ctx.get(), out_bytes, &len, body, static_cast<int>(body_size)) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize,
                                  const_cast<unsigned char*>(body + body_size)) == 1 &&
              EVP_DecryptFinal_ex(ctx.get(), out_bytes + len, &len) == 1;
    if (!ok) return false;
    clear = std::move(out);
    return true;
}

}  // namespace cq::platform
