/*
 * Copies the player's profile out and back in, either as a command that replaces the game or from
 * inside a running browser game. The command is a single call whose outcome becomes a printed line
 * and an exit status. The in-game import has two halves: the chosen file is checked and staged
 * beside the profile, and the next start applies it. In the browser a waiting flag, a weak pointer
 * to the current object and two C callbacks tie the page's later answers to that sequence.
 */
#include "app/profile_commands.hpp"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/platform/log.hpp"
#include "engine/platform/services.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <ctime>
#endif

namespace zen::app {

bool wantsProfileCommand(const Options& options) {
    return options.exportProfile.has_value() || options.importProfile.has_value();
}

int runProfileCommand(const Options& options) {
    const std::string profilePath = options.profile.value_or(defaultProfilePath());
    // Both calls take the source first and the destination second, so the profile is the first
    // argument of one and the second of the other. If both options were set the export would win,
    // but parseOptions refuses that pair.
    const ProfileBackupResult result = options.exportProfile ? exportProfile(profilePath, *options.exportProfile)
                                                             : importProfile(*options.importProfile, profilePath);
    switch (result.status) {
        case ProfileBackupResult::Status::Done:
            std::printf("%s\n", result.message.c_str());
            return 0;
        case ProfileBackupResult::Status::Refused:
            std::fprintf(stderr, "zentra: %s\n", result.message.c_str());
            return 2;
        case ProfileBackupResult::Status::Failed:
            break;
    }
    std::fprintf(stderr, "zentra: %s\n", result.message.c_str());
    return 1;
}

// Staging, applying and dropping derive the name here and so agree on it: "profile.db" waits as
// "profile.db.import" in the same folder.
std::string stagedImportPath(const std::string& profilePath) { return profilePath + ".import"; }

ProfileBackupResult stageProfileImport(const std::string& uploadPath, const std::string& profilePath) {
    const std::string staged = stagedImportPath(profilePath);
    // An earlier upload that was never applied gives way to this one; nothing of it is worth keeping.
    ::unlink(staged.c_str());
    // The import runs with the staged path as its destination, which puts the file through the
    // same checks as a direct import while the live profile stays as it is.
    ProfileBackupResult result = importProfile(uploadPath, staged);
    if (!result.ok()) {
        // A refused upload leaves no trace of itself beside the profile.
        ::unlink(staged.c_str());
        log::warn("Profile: the upload was not taken ({})", result.message);
        return result;
    }
    log::info("Profile: an upload of {} keys passed the checks and waits at {} for the next start", result.keys, staged);
    return result;
}

std::optional<ProfileBackupResult> applyStagedImport(const std::string& profilePath) {
    const std::string staged = stagedImportPath(profilePath);
    if (::access(staged.c_str(), F_OK) != 0) return std::nullopt;
    ProfileBackupResult result = importProfile(staged, profilePath);
    switch (result.status) {
        case ProfileBackupResult::Status::Done:
            // The staged file is removed after success, or the next start would import it again
            // over whatever was played since.
            log::info("Profile: {}", result.message);
            ::unlink(staged.c_str());
            break;
        case ProfileBackupResult::Status::Refused:
            log::error("Profile: the import waiting at {} was refused and is dropped ({})", staged, result.message);
            ::unlink(staged.c_str());
            break;
        case ProfileBackupResult::Status::Failed:
            log::warn("Profile: the import waiting at {} could not be applied yet ({}); it is tried at the next start",
                      staged, result.message);
            break;
    }
    return result;
}

std::string exportOutcomeText(const ProfileBackupResult& result, const std::string& fileName) {
    if (result.ok()) return "PROFILE SAVED AS " + fileName;
    return "COULD NOT SAVE THE PROFILE";
}

std::string importOutcomeText(const ProfileBackupResult& result) {
    switch (result.status) {
        case ProfileBackupResult::Status::Done:
            return "PROFILE IMPORTED";
        case ProfileBackupResult::Status::Refused:
            return "NOT A ZENTRA PROFILE: NOTHING CHANGED";
        case ProfileBackupResult::Status::Failed:
            break;
    }
    // Failed covers several causes, and a busy profile is told apart by the words "in use" in the
    // message; rewording that message changes what the player reads here.
    if (result.message.find("in use") != std::string::npos) return "PROFILE IN USE ELSEWHERE: NOTHING CHANGED";
    return "IMPORT FAILED: NOTHING CHANGED";
}

#ifdef __EMSCRIPTEN__
namespace {

// Where the page puts an upload for the checks, and where an export waits to be handed over. Both are in
// the page's memory only, outside the folder the browser saves.
constexpr const char* kUploadPath = "/tmp/zentra-upload.db";
constexpr const char* kExportPath = "/tmp/zentra-export.db";

// clang-format off
EM_JS(void, zentra_profile_offer_download, (const char* path, const char* name), {
    Module.zentraProfile.offerDownload(UTF8ToString(path), UTF8ToString(name));
});
EM_JS(void, zentra_profile_pick_upload, (const char* path), {
    Module.zentraProfile.pickUpload(UTF8ToString(path));
});
// 1 when what is written in the profile's folder lasts beyond the page (this tab owns it, IndexedDB works).
EM_JS(int, zentra_profile_lasts, (), {
    return Module.zentraProfile.lasts() ? 1 : 0;
});
EM_JS(void, zentra_profile_save_then_reload, (), {
    Module.zentraProfile.saveThenReload();
});
// clang-format on

class BrowserProfileFiles final : public ProfileFiles {
public:
    BrowserProfileFiles(std::string profilePath, std::optional<ProfileBackupResult> applied)
        : profilePath_(std::move(profilePath)) {
        // An import applied at this start becomes the first outcome, so its result can be shown
        // although the page was reloaded in between.
        if (applied) set(applied->ok(), importOutcomeText(*applied));
    }

    void exportProfile() override {
        ::unlink(kExportPath);
        const std::string name = "zentra-profile-" + today() + ".db";
        // zen:: is needed: inside this class the plain name finds the member function. On success
        // the file stays where it is, because the page is given its path; the next export removes
        // it.
        const ProfileBackupResult result = zen::exportProfile(profilePath_, kExportPath);
        if (result.ok()) {
            log::info("Profile: exported {} keys as the download {}", result.keys, name);
            zentra_profile_offer_download(kExportPath, name.c_str());
        } else {
            log::error("Profile: the export failed ({})", result.message);
            ::unlink(kExportPath);
        }
        set(result.ok(), exportOutcomeText(result, name));
    }

    void importProfile() override {
        if (!zentra_profile_lasts()) {
            // The accepted file could not outlive the reload that applies it.
            log::warn("Profile: no import, as this page cannot keep the profile (see the notices above)");
            set(false, "THIS PAGE CANNOT KEEP A PROFILE: NOTHING CHANGED");
            return;
        }
        // Set before the page is asked, so that an answer is accepted however soon it comes.
        waiting_ = true;
        zentra_profile_pick_upload(kUploadPath);
    }

    Outcome lastOutcome() const override { return outcome_; }

    // The page read the chosen file to kUploadPath (0), could not read it (1), or found it too large (2).
    void uploaded(int status) {
        if (!waiting_) return;  // an upload nobody asked for is not taken
        // One request admits one answer; a second call from the page is ignored until
        // importProfile runs again.
        waiting_ = false;
        if (status != 0) {
            log::warn("Profile: the chosen file was not taken ({})", status == 2 ? "far too large for a profile" : "it could not be read");
            ::unlink(kUploadPath);
            set(false, status == 2 ? "NOT A ZENTRA PROFILE: NOTHING CHANGED" : "COULD NOT READ THAT FILE: NOTHING CHANGED");
            return;
        }
        const ProfileBackupResult result = stageProfileImport(kUploadPath, profilePath_);
        ::unlink(kUploadPath);
        if (!result.ok()) {
            set(false, importOutcomeText(result));
            return;
        }
        set(true, "PROFILE IMPORTED: RESTARTING");
        // At this point the profile is still the old one. The page saves the staged file and
        // reloads, and applyStagedImport does the replacement at the next start; if saving fails,
        // the page calls back and stagedNotSaved drops the file.
        zentra_profile_save_then_reload();
    }

    // The staged import did not reach the browser's storage: the reload would lose it, so it is dropped.
    void stagedNotSaved() {
        ::unlink(stagedImportPath(profilePath_).c_str());
        set(false, "THE BROWSER REFUSED TO STORE IT: NOTHING CHANGED");
    }

private:
    static std::string today() {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        // Stands in when the local time cannot be had. Sixteen bytes leave room for the ten
        // characters of the date and the terminating zero.
        char text[16] = "today";
        if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%Y-%m-%d", &local);
        return text;
    }

    void set(bool ok, std::string text) {
        // The count rises even when the text repeats, so a reader can tell two equal outcomes
        // apart.
        outcome_.serial++;
        outcome_.ok = ok;
        outcome_.text = std::move(text);
    }

    std::string profilePath_;
    Outcome outcome_;
    bool waiting_ = false;
};

// The callbacks below get no object from the page, so they find it here. Being weak, the pointer
// does not keep the object alive, and a late answer then finds nothing and is dropped.
std::weak_ptr<BrowserProfileFiles> current;

}  // namespace

std::shared_ptr<ProfileFiles> browserProfileFiles(const std::string& profilePath,
                                                  std::optional<ProfileBackupResult> applied) {
    auto files = std::make_shared<BrowserProfileFiles>(profilePath, std::move(applied));
    current = files;
    return files;
}

}  // namespace zen::app

// Called by web/profile.js between frames.
extern "C" {
EMSCRIPTEN_KEEPALIVE void zentra_profile_uploaded(int status) {
    if (const auto files = zen::app::current.lock()) files->uploaded(status);
}
EMSCRIPTEN_KEEPALIVE void zentra_profile_staged_not_saved() {
    if (const auto files = zen::app::current.lock()) files->stagedNotSaved();
}
}

namespace zen::app {
#endif

}  // namespace zen::app
