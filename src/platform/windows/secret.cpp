// Secret protection on Windows: the Data Protection API with the current
// user's key (CryptProtectData), so no key file is needed: only this user on
// this machine can open the secret, and a copy of data.json carried elsewhere
// holds nothing usable.
//
// Protected form: "cqdpapi1:" + base64(DPAPI blob). A secret protected by the
// Linux edition ("cqenc1:") is recognised as protected but cannot be opened
// here.
#include "platform/platform.hpp"

#include <windows.h>
#include <wincrypt.h>

#include <memory>

namespace cq::platform {

namespace {

constexpr std::string_view kMarker = "cqdpapi1:";
constexpr std::string_view kOtherMarkers[] = {"cqenc1:"};
// The blob's own description, shown by tools that list protected data.
constexpr const wchar_t* kDescription = L"Copperquill cloud access token";

struct LocalFreer {
    void operator()(void* p) const { ::LocalFree(p); }
};

std::string base64_encode(const std::string& bytes) {
    if (bytes.empty()) return {};
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
    DWORD n = 0;
    if (!::CryptBinaryToStringA(data, static_cast<DWORD>(bytes.size()), flags, nullptr, &n)) return {};
    std::string out(n, '\0');
    if (!::CryptBinaryToStringA(data, static_cast<DWORD>(bytes.size()), flags, out.data(), &n)) return {};
    out.resize(n);
    while (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

// Strict: only the canonical encoding of some bytes is accepted.
std::optional<std::string> base64_decode(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    for (char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                        c == '/' || c == '=';
        if (!ok) return std::nullopt;
    }
    DWORD n = 0;
    const DWORD size = static_cast<DWORD>(text.size());
    if (!::CryptStringToBinaryA(text.data(), size, CRYPT_STRING_BASE64, nullptr, &n, nullptr, nullptr))
        return std::nullopt;
    std::string out(n, '\0');
    if (!::CryptStringToBinaryA(text.data(), size, CRYPT_STRING_BASE64, reinterpret_cast<BYTE*>(out.data()), &n,
                                nullptr, nullptr))
        return std::nullopt;
    out.resize(n);
    if (base64_encode(out) != text) return std::nullopt;
    return out;
}

DATA_BLOB blob_of(std::string_view bytes) {
    return DATA_BLOB{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

}  // namespace

std::string protect_secret(std::string_view clear) {
    if (clear.empty() || clear.size() > MAXDWORD) return {};
    DATA_BLOB in = blob_of(clear);
    DATA_BLOB out{};
    // Without DPAPI the secret is not kept at all rather than in the clear.
    if (!::CryptProtectData(&in, kDescription, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return {};
    std::unique_ptr<void, LocalFreer> owned(out.pbData);
    const std::string sealed(reinterpret_cast<const char*>(out.pbData), out.cbData);
    const std::string text = base64_encode(sealed);
    if (text.empty()) return {};
    return std::string(kMarker) + text;
}

bool is_protected_form(std::string_view stored) {
    if (stored.starts_with(kMarker)) return true;
    for (std::string_view marker : kOtherMarkers)
        if (stored.starts_with(marker)) return true;
    return false;
}

bool unprotect_secret(std::string_view stored, std::string& clear) {
    if (!stored.starts_with(kMarker)) return false;
    const auto sealed = base64_decode(stored.substr(kMarker.size()));
    if (!sealed || sealed->size() > MAXDWORD) return false;
    DATA_BLOB in = blob_of(*sealed);
    DATA_BLOB out{};
    if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
    std::unique_ptr<void, LocalFreer> owned(out.pbData);
    std::string opened(reinterpret_cast<const char*>(out.pbData), out.cbData);
    ::SecureZeroMemory(out.pbData, out.cbData);
    clear = std::move(opened);
    return true;
}

}  // namespace cq::platform
