// The Windows platform layer under Wine: paths with letters outside the ANSI
// code page, binary writes, replacing renames, the environment, DPAPI, the
// instance lock, error texts and the update folder's rules.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/folder_lock.hpp"
#include "platform/platform.hpp"
#include "platform/private_folder.hpp"
#include "platform/windows/text.hpp"
#include "support/scoped_env.hpp"

namespace cq {
namespace {

namespace fs = std::filesystem;

// Hindi, Tamil and a rupee sign: none of them is in any ANSI code page.
const std::string kWideName =
    "\xE0\xA4\x97\xE0\xA5\x8D\xE0\xA4\xB0\xE0\xA4\xBE\xE0\xA4\xB9\xE0\xA4\x95 "
    "\xE0\xAE\x95\xE0\xAE\xA3\xE0\xAE\x95\xE0\xAF\x8D\xE0\xAE\x95\xE0\xAF\x81 \xE2\x82\xB9";

class Folder {
public:
    Folder() {
        path_ = platform::temp_dir() / platform::path_from_utf8("copperquill test " + kWideName);
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_with_open_file(const fs::path& file, const std::string& text, const char* mode) {
    std::FILE* f = platform::open_file(file, mode);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
    ASSERT_EQ(std::fclose(f), 0);
}

TEST(WindowsPaths, Utf8NamesSurviveTheTripThroughWideCalls) {
    Folder folder;
    const fs::path file = folder.path() / platform::path_from_utf8(kWideName + ".json");
    write_with_open_file(file, "{}", "w");
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(platform::path_to_utf8(file.filename()), kWideName + ".json");
    // The folder listing gives back the same name.
    bool found = false;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        found = found || platform::path_to_utf8(entry.path().filename()) == kWideName + ".json";
    EXPECT_TRUE(found);
}

TEST(WindowsPaths, WritesNeverTurnLineFeedsIntoCrLf) {
    Folder folder;
    const std::string text = "{\n  \"a\": 1\n}\n";
    for (const char* mode : {"w", "wb"}) {
        SCOPED_TRACE(mode);
        const fs::path file = folder.path() / "data.json";
        write_with_open_file(file, text, mode);
        EXPECT_EQ(read_all(file), text);
    }
    ASSERT_TRUE(platform::append_to_file(folder.path() / "crash.log", "one\ntwo\n"));
    ASSERT_TRUE(platform::append_to_file(folder.path() / "crash.log", "three\n"));
    EXPECT_EQ(read_all(folder.path() / "crash.log"), "one\ntwo\nthree\n");
}

TEST(WindowsPaths, ReplaceFileReplacesAnExistingTarget) {
    Folder folder;
    const fs::path target = folder.path() / platform::path_from_utf8(kWideName + ".json");
    const fs::path temp = folder.path() / "data.json.tmp";
    write_with_open_file(target, "old", "wb");
    write_with_open_file(temp, "new", "wb");
    EXPECT_FALSE(platform::replace_file(temp, target));
    EXPECT_EQ(read_all(target), "new");
    EXPECT_FALSE(fs::exists(temp));
    // A missing source is an error with the system's text, not a silent success.
    const std::error_code missing = platform::replace_file(temp, target);
    EXPECT_TRUE(missing);
    EXPECT_FALSE(missing.message().empty());
    EXPECT_EQ(read_all(target), "new");
}

TEST(WindowsEnvironment, ValuesAreUtf8AndEmptyDiffersFromUnset) {
    test::ScopedEnv env;
    env.set("CQ_TEST_VALUE", "C:\\Users\\" + kWideName);
    EXPECT_EQ(platform::env("CQ_TEST_VALUE"), "C:\\Users\\" + kWideName);
    env.set("CQ_TEST_VALUE", std::string());
    EXPECT_EQ(platform::env("CQ_TEST_VALUE"), std::string());
    env.set("CQ_TEST_VALUE", std::nullopt);
    EXPECT_EQ(platform::env("CQ_TEST_VALUE"), std::nullopt);
}

// The exit path's last folder for an emergency copy: Windows sets no HOME,
// and the profile folder is found even without USERPROFILE.
TEST(WindowsEnvironment, HomeIsTheProfileFolderWithOrWithoutItsVariable) {
    test::ScopedEnv env;
    env.set("HOME", std::nullopt);
    env.set("USERPROFILE", "C:\\Users\\" + kWideName);
    EXPECT_EQ(platform::home_dir(), platform::path_from_utf8("C:\\Users\\" + kWideName));
    for (const char* name : {"USERPROFILE", "HOMEDRIVE", "HOMEPATH"}) env.set(name, std::nullopt);
    const fs::path home = platform::home_dir();
    EXPECT_FALSE(home.empty());
    EXPECT_TRUE(fs::is_directory(home)) << platform::path_to_utf8(home);
}

// PDFs go to the shell's Documents folder, wherever it has been moved, not to
// a "Documents" made up from the profile variable.
TEST(WindowsEnvironment, DocumentsIsTheShellsKnownFolder) {
    test::ScopedEnv env;
    env.set("USERPROFILE", "C:\\NoSuchProfile");
    const fs::path documents = platform::documents_dir();
    EXPECT_FALSE(documents.empty());
    EXPECT_TRUE(fs::is_directory(documents)) << platform::path_to_utf8(documents);
    EXPECT_NE(documents, fs::path(L"C:\\NoSuchProfile\\Documents"));
}

TEST(WindowsSecrets, DpapiRoundTripAndRefusals) {
    const std::string token = "token \xE2\x82\xB9 " + std::string(300, 'x');
    const std::string stored = platform::protect_secret(token);
    ASSERT_TRUE(stored.starts_with("cqdpapi1:"));
    EXPECT_EQ(stored.find(token), std::string::npos);
    EXPECT_TRUE(platform::is_protected_form(stored));
    std::string clear;
    ASSERT_TRUE(platform::unprotect_secret(stored, clear));
    EXPECT_EQ(clear, token);

    std::string damaged = stored;
    damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
    const struct {
        const char* name;
        std::string stored;
        bool protected_form;
    } refused[] = {
        {"damaged blob", damaged, true},
        {"not base64", "cqdpapi1:***", true},
        {"the Linux edition's form", "cqenc1:AAAA", true},
        {"clear text", token, false},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        std::string out = "unchanged";
        EXPECT_FALSE(platform::unprotect_secret(c.stored, out));
        EXPECT_EQ(out, "unchanged");
        EXPECT_EQ(platform::is_protected_form(c.stored), c.protected_form);
    }
    EXPECT_EQ(platform::protect_secret(""), "");
}

// The update folder: made with its parents, and never a file or a link that
// could lead into a folder others share; the cache folder is the local
// application data folder.
TEST(WindowsPrivateFolder, MadeUnderItsParentAndNeverALinkOrAFile) {
    Folder folder;
    const fs::path dir = folder.path() / "Copperquill" / "updates";
    const platform::FolderCheck made = platform::make_private_folder(dir);
    EXPECT_EQ(made.outcome, platform::FolderCheck::private_to_user) << made.problem;
    EXPECT_TRUE(fs::is_directory(dir));

    std::ofstream(folder.path() / "a file") << "x";
    EXPECT_EQ(platform::make_private_folder(folder.path() / "a file").outcome, platform::FolderCheck::unusable);

    // A link as the folder, and as the folder above it.
    fs::create_directories(dir / "inside");
    const fs::path link = folder.path() / "linked";
    ASSERT_TRUE(::CreateSymbolicLinkW(link.c_str(), dir.c_str(),
                                      SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE));
    EXPECT_NE(platform::check_private_folder(link).outcome, platform::FolderCheck::private_to_user);
    EXPECT_NE(platform::check_private_folder(link / "inside").outcome, platform::FolderCheck::private_to_user);
    EXPECT_EQ(platform::check_private_folder(dir / "inside").outcome, platform::FolderCheck::private_to_user);

    test::ScopedEnv env("LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local");
    EXPECT_EQ(platform::user_cache_dir(), fs::path(L"C:\\Users\\u\\AppData\\Local"));
}

TEST(WindowsInstanceLock, SecondTakerIsToldAndCanReadThePort) {
    Folder folder;
    const fs::path file = folder.path() / platform::kLockFileName;
    platform::FolderLockClaim first = platform::lock_folder(folder.path(), "19280\n");
    ASSERT_EQ(first.outcome, platform::LockOutcome::taken) << first.reason;
    EXPECT_EQ(platform::lock_folder(folder.path(), "19999\n").outcome, platform::LockOutcome::held_elsewhere);
    EXPECT_EQ(read_all(file), "19280\n");
    EXPECT_EQ(first.lock->check().state, platform::LockState::held);
    first.lock.reset();
    EXPECT_EQ(platform::lock_folder(folder.path(), "19281\n").outcome, platform::LockOutcome::taken)
        << "released with the lock";
}

// Held, the lock file can be neither deleted, renamed nor replaced: nothing
// frees the lock while the program runs.
TEST(WindowsInstanceLock, TheHeldFileCannotBeDeletedOrMovedAway) {
    Folder folder;
    const fs::path file = folder.path() / platform::kLockFileName;
    platform::FolderLockClaim claim = platform::lock_folder(folder.path(), "19280\n");
    ASSERT_EQ(claim.outcome, platform::LockOutcome::taken) << claim.reason;

    EXPECT_FALSE(::DeleteFileW(file.c_str()));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    const fs::path moved = folder.path() / L"moved.lock";
    EXPECT_FALSE(::MoveFileExW(file.c_str(), moved.c_str(), MOVEFILE_REPLACE_EXISTING));
    const fs::path other = folder.path() / L"other.lock";
    { std::ofstream(other, std::ios::binary) << "junk"; }
    EXPECT_FALSE(::MoveFileExW(other.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING));

    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(read_all(file), "19280\n");
    EXPECT_EQ(claim.lock->check().state, platform::LockState::held);
    EXPECT_EQ(platform::lock_folder(folder.path(), "19999\n").outcome, platform::LockOutcome::held_elsewhere);
}

// Windows keeps a folder with an open file in it where it is; a system that
// lets it move (Wine) must still find the lock gone from the path.
TEST(WindowsInstanceLock, AFolderMovedAwayIsNoLongerHeld) {
    Folder folder;
    platform::FolderLockClaim claim = platform::lock_folder(folder.path(), "19280\n");
    ASSERT_EQ(claim.outcome, platform::LockOutcome::taken) << claim.reason;
    const fs::path moved = folder.path().parent_path() / (folder.path().filename().wstring() + L" moved");
    fs::remove_all(moved);
    std::error_code ec;
    fs::rename(folder.path(), moved, ec);
    if (ec) GTEST_SKIP() << "this system keeps the folder in place: " << ec.message();
    const platform::LockCheck lost = claim.lock->check();
    EXPECT_EQ(lost.state, platform::LockState::lost);
    EXPECT_FALSE(lost.reason.empty());
    claim.lock.reset();
    fs::remove_all(moved, ec);
}

TEST(WindowsInstanceLock, AFolderThatDoesNotExistHasNoLock) {
    Folder folder;
    const platform::FolderLockClaim claim = platform::lock_folder(folder.path() / L"missing", "19280\n");
    EXPECT_EQ(claim.outcome, platform::LockOutcome::unavailable);
    EXPECT_EQ(claim.lock, nullptr);
    EXPECT_FALSE(claim.reason.empty());
}

TEST(WindowsErrorTexts, SystemAndSocketCodesHaveText) {
    for (unsigned long code :
         {static_cast<unsigned long>(ERROR_FILE_NOT_FOUND), static_cast<unsigned long>(WSAEADDRINUSE)}) {
        SCOPED_TRACE(code);
        const std::string text = platform::win::error_text(code);
        EXPECT_NE(text, "error " + std::to_string(code));
        EXPECT_EQ(text.find("Unknown error"), std::string::npos);
        EXPECT_NE(text.back(), '\n');
    }
}

TEST(WindowsText, ConversionsRoundTripAndRefuseBrokenSurrogates) {
    EXPECT_EQ(platform::win::narrow(platform::win::widen(kWideName)), kWideName);
    const std::wstring broken = {L'a', static_cast<wchar_t>(0xD800), L'b'};
    EXPECT_EQ(platform::win::narrow_exact(broken), std::nullopt);
    EXPECT_EQ(platform::win::narrow_exact(L"ok"), std::optional<std::string>("ok"));
}

}  // namespace
}  // namespace cq
