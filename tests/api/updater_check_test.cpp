#include "api/updater_fixture.hpp"
#include "updater/update_check.hpp"

namespace cq::testing {
namespace {

using nlohmann::json;

const std::string kPackage = sample_package();
const std::string kDigest = sha256_hex(kPackage);

class UpdaterCheck : public UpdaterFixture {
protected:
    void SetUp() override { server.set_package(200, kPackage); }
};

TEST_F(UpdaterCheck, ComparesTheManifestVersionWithTheRunningOne) {
    struct Case {
        const char* version;
        bool newer;
    };
    const Case cases[] = {
        {"1.2.0", true}, {"v1.1.0", false}, {" 1.1.0 ", false}, {"1.1.0.1", true},
        {"1.2", true},   {"1.1", false},    {"1.0.9", false},   {"1.x.2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        UpdaterStatus fresh{key.public_key()};
        server.offer(c.version, kDigest);
        const std::size_t before = server.package_requests().size();
        const json answer = json::parse(handle_updater_check(fresh, {}).body);

        EXPECT_EQ(answer["latest_version"], c.version);
        EXPECT_EQ(answer["update_available"], c.newer);
        EXPECT_EQ(answer["state"], "idle");
        EXPECT_EQ(answer["release_notes"], "Faster printing");
        EXPECT_EQ(answer["message"], c.newer ? "New version v" + std::string(c.version) + " is available!"
                                             : "Copperquill v1.1.0 is the latest version.");
        ASSERT_TRUE(answer["last_checked_at"].is_string());
        EXPECT_TRUE(answer["last_checked_at"].get<std::string>().ends_with("+00:00"));

        ASSERT_TRUE(fresh.wait_for_downloads(std::chrono::seconds(20)));
        EXPECT_EQ(server.package_requests().size(), before + (c.newer ? 1 : 0));
        EXPECT_EQ(fresh.info().state, c.newer ? "ready" : "idle");
    }
}

TEST_F(UpdaterCheck, NewerVersionIsDownloadedVerifiedAndReady) {
    std::string upper = kDigest;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    server.offer("1.2.0", upper);  // digests compare without regard to case
    call(handle_updater_check);

    const json after = finished_status();
    const fs::path expected = updates_dir() / installer_file_name("1.2.0");
    EXPECT_EQ(after["state"], "ready");
    EXPECT_EQ(after["downloaded_path"], expected.string());
    EXPECT_EQ(after["message"], "Copperquill v1.2.0 has been downloaded and is ready to install.");
    EXPECT_EQ(read_file(expected), kPackage);
    EXPECT_EQ(files_in_updates(), std::vector<fs::path>{expected});  // no temporary file left
    EXPECT_EQ(after.dump().find(kDigest), std::string::npos);        // the digest stays hidden
    EXPECT_EQ(server.package_requests(), std::vector<std::string>{"/pkg/1.2.0.msi"});
}

TEST_F(UpdaterCheck, FailedDownloadsNeverBecomeReadyAndLeaveNoFile) {
    struct Case {
        const char* name;
        int package_status;
        std::string sha256;
        const char* message_start;
        std::size_t package_requests;
    };
    const Case cases[] = {
        {"digest mismatch", 200, sha256_hex("another build"), "Download failed: ", 1},
        {"package not found", 404, kDigest, "Download failed: download error", 1},
        {"no checksum", 200, "", "Update v1.2.0 carries no checksum", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdaterStatus fresh{key.public_key()};
        const std::size_t before = server.package_requests().size();
        server.set_package(c.package_status, kPackage);
        server.offer("1.2.0", c.sha256);
        handle_updater_check(fresh, {});
        ASSERT_TRUE(fresh.wait_for_downloads(std::chrono::seconds(20)));

        const UpdaterInfo info = fresh.info();
        EXPECT_EQ(info.state, "error");
        EXPECT_TRUE(info.message.starts_with(c.message_start)) << info.message;
        EXPECT_FALSE(info.downloaded_path.has_value());
        EXPECT_TRUE(info.update_available);
        EXPECT_TRUE(files_in_updates().empty());
        EXPECT_EQ(server.package_requests().size(), before + c.package_requests);
    }
}

// Only a manifest signed with the key the updater trusts is read. Any other is
// refused with its reason; nothing is fetched, and what an earlier signed
// manifest announced, with the package it brought, stands.
TEST_F(UpdaterCheck, ManifestsNotSignedWithTheTrustedKeyAreRefusedAndChangeNothing) {
    server.offer("1.2.0", kDigest);
    call(handle_updater_check);
    const json before = finished_status();
    ASSERT_EQ(before["state"], "ready");

    // A newer version whose package is someone else's, offered as it would
    // be from a server that is not Copperquill's.
    const std::string theirs = "an installer that is not Copperquill's";
    const std::string offered = server.offer_text("1.3.0", sha256_hex(theirs));
    server.set_package(200, theirs);
    const UpdateSigner other;
    const std::string unsigned_message = "The update information is not signed by Copperquill; it was ignored.";
    const std::string not_ours_message =
        "The update information is not signed with Copperquill's key, or was changed after signing; it was ignored.";
    struct Case {
        const char* name;
        int signature_status;
        std::string signature;
        std::string message;
    };
    const Case cases[] = {
        {"no signature beside it", 404, "", unsigned_message},
        {"an empty signature file", 200, "\n", unsigned_message},
        {"signed with another key", 200, other.signature_file(offered), not_ours_message},
        {"changed after signing (the signature of the 1.2.0 manifest)", 200,
         key.signature_file(server.offer_text("1.2.0", kDigest)), not_ours_message},
        {"a signature that is no signature", 200, "<html>Not here</html>",
         "The update information's signature cannot be read; it was ignored."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.set_manifest(200, offered);
        server.set_signature(c.signature_status, c.signature);
        const json answer = call(handle_updater_check);
        EXPECT_EQ(answer["state"], "error");
        EXPECT_EQ(answer["message"], c.message);
        EXPECT_EQ(answer["latest_version"], "1.2.0");
        EXPECT_EQ(answer["update_available"], true);
        EXPECT_EQ(answer["downloaded_path"], before["downloaded_path"]);
        EXPECT_EQ(finished_status(), answer);
        EXPECT_EQ(server.package_requests().size(), 1u);
    }

    // The same refusal for an updater that had found nothing yet.
    UpdaterStatus fresh{key.public_key()};
    server.set_signature(404, "");
    const json first = json::parse(handle_updater_check(fresh, {}).body);
    EXPECT_EQ(first["message"], unsigned_message);
    EXPECT_EQ(first["latest_version"], "1.1.0");
    EXPECT_EQ(first["update_available"], false);

    // A signature the server cannot hand out now is no verdict on the manifest.
    server.set_signature(503, "busy");
    EXPECT_EQ(call(handle_updater_check)["message"], "Working offline. Could not reach update server.");

    // The very same bytes, signed with the trusted key, go through.
    server.set_manifest(200, offered);
    EXPECT_EQ(call(handle_updater_check)["message"], "New version v1.3.0 is available!");
    const json after = finished_status();
    EXPECT_EQ(after["state"], "ready");
    EXPECT_EQ(after["latest_version"], "1.3.0");
    EXPECT_EQ(server.package_requests(), (std::vector<std::string>{"/pkg/1.2.0.msi", "/pkg/1.3.0.msi"}));
}

// The package goes to a folder only this user can change: made so when
// missing, and refused, before anything is fetched, when others could put or
// replace files in it.
TEST_F(UpdaterCheck, ADownloadFolderOthersCouldChangeIsRefusedBeforeAnythingIsFetched) {
    if (platform::name == "Windows") GTEST_SKIP() << "POSIX modes; the Windows rule has its own test";
    server.offer("1.2.0", kDigest);
    call(handle_updater_check);
    ASSERT_EQ(finished_status()["state"], "ready");
    EXPECT_EQ(fs::status(updates_dir()).permissions(), fs::perms::owner_all);  // made 0700

    fs::remove_all(updates_dir());
    fs::create_directories(updates_dir());
    fs::permissions(updates_dir(), fs::perms::all);
    UpdaterStatus fresh{key.public_key()};
    handle_updater_check(fresh, {});
    ASSERT_TRUE(fresh.wait_for_downloads(std::chrono::seconds(20)));
    const UpdaterInfo info = fresh.info();
    EXPECT_EQ(info.state, "error");
    EXPECT_EQ(info.message, "Download failed: other users of this computer could change files in the update folder " +
                                updates_dir().string() + " (other users may write in it), so nothing was downloaded.");
    EXPECT_FALSE(info.downloaded_path.has_value());
    EXPECT_EQ(server.package_requests().size(), 1u);
    EXPECT_TRUE(files_in_updates().empty());
}

TEST_F(UpdaterCheck, DownloadFolderThatCannotBeMadeIsReported) {
    fs::create_directories(updates_dir().parent_path());
    write_file(updates_dir(), "a file where the folder should be");
    server.offer("1.2.0", kDigest);
    call(handle_updater_check);
    const json after = finished_status();
    EXPECT_EQ(after["state"], "error");
    EXPECT_EQ(after["message"], "Failed to create update file: download error");
    EXPECT_TRUE(after["downloaded_path"].is_null());
}

TEST_F(UpdaterCheck, UnreachableOrFailingServerKeepsTheEarlierFinding) {
    server.offer("1.2.0", kDigest);
    call(handle_updater_check);
    finished_status();

    server.set_manifest(503, "busy");
    json answer = call(handle_updater_check);
    EXPECT_EQ(answer["state"], "idle");
    EXPECT_EQ(answer["message"], "Working offline. Could not reach update server.");
    EXPECT_EQ(answer["update_available"], true);
    EXPECT_EQ(answer["latest_version"], "1.2.0");

    ScopedEnv nowhere("COPPERQUILL_UPDATE_URL", "http://127.0.0.1:1");
    answer = call(handle_updater_check);
    EXPECT_EQ(answer["message"], "Working offline. Could not reach update server.");
    EXPECT_EQ(answer["update_available"], true);
    EXPECT_EQ(answer["downloaded_path"], (updates_dir() / installer_file_name("1.2.0")).string());
}

TEST_F(UpdaterCheck, ManifestThatDoesNotDecodeIsReported) {
    server.set_manifest(200, R"({"version":"1.2.0","release_date":"2026-02-01","sha256":"ab"})");
    const json answer = call(handle_updater_check);
    const std::string message = answer["message"];
    EXPECT_EQ(answer["state"], "idle");
    EXPECT_TRUE(message.starts_with("Failed to parse version manifest: ")) << message;
    EXPECT_NE(message.find("missing field `download_url`"), std::string::npos) << message;
    EXPECT_EQ(answer["update_available"], false);
    EXPECT_EQ(answer["latest_version"], "1.1.0");
}

TEST_F(UpdaterCheck, DownloadEndpointWithNothingAvailableChangesNothing) {
    const json before = call(handle_updater_status);
    EXPECT_EQ(call(handle_updater_download), before);
    EXPECT_TRUE(server.package_requests().empty());
}

TEST_F(UpdaterCheck, BackgroundCheckDownloadsOnlyWhileAutomaticUpdatesAreOn) {
    server.offer("1.2.0", kDigest);
    call(handle_updater_toggle, R"({"enabled":false})");
    const UpdaterInfo reported = run_check(status, CheckMode::automatic);
    EXPECT_EQ(reported.state, "idle");
    EXPECT_EQ(reported.message, "New version v1.2.0 is available!");
    EXPECT_TRUE(reported.update_available);
    ASSERT_TRUE(status.wait_for_downloads(std::chrono::seconds(20)));
    EXPECT_TRUE(server.package_requests().empty());

    // The download endpoint still fetches this system's package on request.
    const json started = call(handle_updater_download);
    EXPECT_EQ(started["state"], "downloading");
    EXPECT_EQ(started["message"], "Downloading update in the background...");
    EXPECT_EQ(finished_status()["state"], "ready");
    EXPECT_EQ(server.package_requests(), std::vector<std::string>{"/pkg/1.2.0.msi"});

    UpdaterStatus automatic{key.public_key()};  // automatic updates on: the background check downloads
    run_check(automatic, CheckMode::automatic);
    ASSERT_TRUE(automatic.wait_for_downloads(std::chrono::seconds(20)));
    EXPECT_EQ(server.package_requests().size(), 2u);
}

TEST_F(UpdaterCheck, DoesNotDownloadAVersionAlreadyDownloadingOrReady) {
    server.offer("1.2.0", kDigest);
    server.hold_package();
    call(handle_updater_check);
    ASSERT_TRUE(server.wait_for_package_requests(1));

    json answer = call(handle_updater_check);  // while the first download waits
    EXPECT_EQ(answer["state"], "downloading");
    EXPECT_EQ(answer["message"], "Downloading Copperquill v1.2.0 update...");
    answer = call(handle_updater_download);
    EXPECT_EQ(answer["state"], "downloading");
    server.release_package();
    EXPECT_EQ(finished_status()["state"], "ready");
    EXPECT_EQ(server.package_requests().size(), 1u);

    answer = call(handle_updater_check);  // file present and matching
    EXPECT_EQ(answer["state"], "ready");
    EXPECT_EQ(answer["message"], "Copperquill v1.2.0 has been downloaded and is ready to install.");
    EXPECT_EQ(finished_status()["state"], "ready");
    EXPECT_EQ(server.package_requests().size(), 1u);

    const fs::path file = updates_dir() / installer_file_name("1.2.0");
    write_file(file, "tampered");  // a changed file is fetched again
    call(handle_updater_check);
    EXPECT_EQ(finished_status()["state"], "ready");
    EXPECT_EQ(server.package_requests().size(), 2u);
    EXPECT_EQ(read_file(file), kPackage);

    fs::remove(file);  // so is a deleted one
    call(handle_updater_check);
    EXPECT_EQ(finished_status()["state"], "ready");
    EXPECT_EQ(server.package_requests().size(), 3u);
}

// Only this system's package is ever downloaded: a manifest naming packages
// for other systems, or only the Windows installer, leaves another system
// with the news and nothing to fetch, from the check or the download endpoint.
TEST_F(UpdaterCheck, ANewerVersionWithoutAPackageForThisSystemIsNotDownloaded) {
    const std::string url = server.base() + "/pkg/1.2.0.msi";
    const json windows_only = {{"version", "1.2.0"}, {"release_date", "d"}, {"download_url", url}, {"sha256", kDigest}};
    json other_systems = windows_only;
    other_systems["packages"] =
        json::array({{{"platform", "other-os-x64"}, {"download_url", url}, {"sha256", kDigest}}});
    struct Case {
        const char* name;
        json manifest;
        bool ours;
    };
    const Case cases[] = {
        {"packages of other systems", other_systems, false},
        {"the Windows installer alone", windows_only, platform::package_platform == "windows-x64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdaterStatus fresh{key.public_key()};
        server.set_manifest(200, c.manifest.dump());
        const std::size_t before = server.package_requests().size();
        const json checked = json::parse(handle_updater_check(fresh, {}).body);
        ASSERT_TRUE(fresh.wait_for_downloads(std::chrono::seconds(20)));
        EXPECT_EQ(checked["latest_version"], "1.2.0");
        EXPECT_EQ(checked["update_available"], c.ours);
        if (!c.ours) {
            EXPECT_EQ(checked["message"],
                      "Copperquill v1.2.0 is out, but there is no update package for this system (" +
                          std::string(platform::package_platform) + ") yet.");
            EXPECT_EQ(json::parse(handle_updater_download(fresh, {}).body)["state"], "idle");
            ASSERT_TRUE(fresh.wait_for_downloads(std::chrono::seconds(20)));
        }
        EXPECT_EQ(server.package_requests().size(), before + (c.ours ? 1 : 0));
    }
}

}  // namespace
}  // namespace cq::testing
