#include <gtest/gtest.h>

#include "platform/platform_name.hpp"
#include "store/json_read.hpp"
#include "store/json_write.hpp"
#include "support/scoped_env.hpp"
#include "platform/private_folder.hpp"
#include "updater/update_check.hpp"
#include "updater/update_key.hpp"
#include "updater/update_server.hpp"

namespace cq {
namespace {

using test::ScopedEnv;

TEST(Manifest, ReadsAllKeysAndIgnoresUnknownOnes) {
    const auto m = read_manifest(R"({"version":"1.2.0","release_date":"2026-01-10",
        "download_url":"https://u.example/p.msi","sha256":"AB12","release_notes":"Fixes",
        "channel":"stable"})");
    EXPECT_EQ(m.version, "1.2.0");
    EXPECT_EQ(m.release_date, "2026-01-10");
    EXPECT_EQ(m.download_url, "https://u.example/p.msi");
    EXPECT_EQ(m.sha256, "AB12");
    EXPECT_EQ(m.release_notes, "Fixes");
}

TEST(Manifest, OptionalKeysDefaultToEmpty) {
    const auto m = read_manifest(R"({"version":"1.2.0","release_date":"d","download_url":"u"})");
    EXPECT_EQ(m.sha256, "");
    EXPECT_EQ(m.release_notes, "");
}

// Each system takes its own entry of `packages`; a manifest without them
// offers the Windows installer alone.
TEST(Manifest, PackageForASystem) {
    const auto listed = read_manifest(R"({"version":"1.2.0","release_date":"d","download_url":"w.msi","sha256":"AA",
        "packages":[{"platform":"windows-x64","download_url":"w2.msi","sha256":"BB"},
                    {"platform":"linux-x64","download_url":"l.tar.gz","sha256":"CC"}]})");
    const auto windows_only =
        read_manifest(R"({"version":"1.2.0","release_date":"d","download_url":"w.msi","sha256":"AA"})");
    struct Case {
        const VersionManifest& manifest;
        const char* platform;
        const char* url;  // nullptr: no package
        const char* sha256;
    };
    const Case cases[] = {
        {listed, "windows-x64", "w2.msi", "BB"},       {listed, "linux-x64", "l.tar.gz", "CC"},
        {listed, "linux-arm64", nullptr, nullptr},     {windows_only, "windows-x64", "w.msi", "AA"},
        {windows_only, "linux-x64", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        const auto package = package_for(c.manifest, c.platform);
        ASSERT_EQ(package.has_value(), c.url != nullptr);
        if (!package) continue;
        EXPECT_EQ(package->platform, c.platform);
        EXPECT_EQ(package->download_url, c.url);
        EXPECT_EQ(package->sha256, c.sha256);
    }
    EXPECT_THROW(
        read_manifest(R"({"version":"1","release_date":"d","download_url":"u","packages":[{"platform":"x"}]})"),
        JsonError);
}

TEST(Manifest, RefusesWhatIsNotAManifest) {
    struct Case {
        const char* body;
        const char* message_part;
    };
    const Case cases[] = {
        {R"({"version":"1.2.0","release_date":"d"})", "missing field `download_url`"},
        {R"({"release_date":"d","download_url":"u"})", "missing field `version`"},
        {R"({"version":"1.2.0","download_url":"u"})", "missing field `release_date`"},
        {R"({"version":120,"release_date":"d","download_url":"u"})", ""},
        {R"(["1.2.0"])", ""},
        {"<html>Not here</html>", ""},
        {"", ""},
        {"{\"version\":\"1.2.\xff\",\"release_date\":\"d\",\"download_url\":\"u\"}", ""},
    };
    for (const auto& c : cases) {
        try {
            read_manifest(c.body);
            ADD_FAILURE() << "accepted: " << c.body;
        } catch (const JsonError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what() << " for " << c.body;
        }
    }
}

// The package of this system for a version text already made safe: the MSI on
// Windows, the Debian package (its architecture's) on Linux.
std::string package_file(const std::string& safe_version) {
    if (platform::package_format == platform::PackageFormat::msi) return "Copperquill-Setup-" + safe_version + ".msi";
    return "copperquill_" + safe_version + "_" + std::string(platform::deb_architecture) + ".deb";
}

TEST(UpdateServer, BaseAddressComesFromTheEnvironmentWhenSet) {
    {
        ScopedEnv env("COPPERQUILL_UPDATE_URL", "http://127.0.0.1:9/");
        EXPECT_EQ(manifest_url(), "http://127.0.0.1:9/downloads/version.json");
        EXPECT_EQ(installer_url("1.2.0"), "http://127.0.0.1:9/downloads/" + package_file("1.2.0"));
        EXPECT_EQ(installer_url(" 1.2 rc"), "http://127.0.0.1:9/downloads/" + package_file("%201.2%20rc"));
    }
    for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
        ScopedEnv env("COPPERQUILL_UPDATE_URL", unset);
        EXPECT_EQ(update_base_url(), COPPERQUILL_UPDATE_URL);
    }
}

TEST(UpdateServer, InstallerFileNameNeverLeavesTheFolder) {
    EXPECT_EQ(installer_file_name("1.2.0"), package_file("1.2.0"));
    EXPECT_EQ(installer_file_name("../../evil"), package_file(".._.._evil"));
    EXPECT_EQ(installer_file_name("1.2\\..\\x y"), package_file("1.2_.._x_y"));
}

// Never the shared temporary folder while the user has a folder of their own.
TEST(UpdateServer, DownloadFolderUnderLocalAppDataElseTheUsersCacheFolder) {
    {
        ScopedEnv env("LOCALAPPDATA", "/home/u/local");
        EXPECT_EQ(download_dir(), std::filesystem::path("/home/u/local/Copperquill/updates"));
    }
    {
        ScopedEnv env("LOCALAPPDATA", nullptr);
        const std::filesystem::path cache = platform::user_cache_dir();
        ASSERT_FALSE(cache.empty());
        EXPECT_EQ(download_dir(), cache / "Copperquill" / "updates");
        EXPECT_NE(download_dir().parent_path().parent_path(), platform::temp_dir());
    }
}

TEST(UpdaterStatusJson, StartsFromTheInitialStatusInKeyOrder) {
    UpdaterStatus status{release_update_key()};
    EXPECT_EQ(to_json(status.info()),
              R"({"current_version":"1.1.0","latest_version":"1.1.0","update_available":false,)"
              R"("state":"idle","downloaded_path":null,"release_notes":"","auto_update_enabled":true,)"
              R"("last_checked_at":null,"message":"Copperquill v1.1.0 is up to date."})");
}

TEST(UpdaterStatusJson, PoisonedStatusReadsAsUnavailableAndSkipsChanges) {
    UpdaterStatus status{release_update_key()};
    status.write([](UpdaterState& s) {
        s.info.latest_version = "1.2.0";
        s.info.auto_update_enabled = false;
    });
    EXPECT_THROW(status.write([](UpdaterState&) { throw std::runtime_error("half done"); }), std::runtime_error);
    const UpdaterInfo info = status.info();
    EXPECT_EQ(info.message, "Status unavailable");
    EXPECT_EQ(info.latest_version, "1.1.0");
    EXPECT_TRUE(info.auto_update_enabled);
    EXPECT_FALSE(status.write([](UpdaterState& s) { s.info.state = "ready"; }));
    EXPECT_EQ(status.info().state, "idle");
}

}  // namespace
}  // namespace cq
