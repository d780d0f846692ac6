/*
 * Drives one download and install as a DownloadSession delegate. startDownloadUrl stores the
 * completion and starts a task; progress callbacks turn byte counts into toasts; a finished file
 * with a 2xx status goes to the WebContentCache install, whose callback leads to installFinished.
 * Each failing path and the install outcome end in finish, which marks the run ended and calls the
 * completion; paused_, finished_ and installing_ keep late transfer callbacks from giving a second
 * outcome.
 */
#include "Plugins/update/dravoSessionDownLoad.h"

#include "Plugins/update/dravoDownloadViewController.h"
#include "platform/content/WebContentCache.h"
#include "platform/foundation/Log.h"
#include "platform/shell/Toast.h"

#include <cstdio>

namespace {

bool isSuccessStatus(long status) { return status >= 200 && status < 300; }

std::string progressText(std::int64_t written, std::int64_t expected) {
    // Whole percent, rounded: 512 of 2048 bytes gives 25, 1 of 3 gives 33; the caller ensures
    // expected is positive.
    double percent = static_cast<double>(written) / static_cast<double>(expected) * 100.0;
    char text[64];
    std::snprintf(text, sizeof text, "正在更新%.0f%%", percent);
    return text;
}

}  // namespace

std::shared_ptr<dravoSessionDownLoad> dravoSessionDownLoad::init() { return init(nullptr); }

std::shared_ptr<dravoSessionDownLoad> dravoSessionDownLoad::init(std::shared_ptr<ui::View> view) {
    return std::shared_ptr<dravoSessionDownLoad>(new dravoSessionDownLoad(std::move(view)));
}

std::shared_ptr<platform::DownloadSession> dravoSessionDownLoad::session() {
    // The weak reference is filled because the private constructor is only reached through init's
    // shared_ptr.
    if (!session_)
        setSession(platform::DownloadSession::make(weak_from_this(), platform::content::kArchiveDownloadLimits));
    return session_;
}

void dravoSessionDownLoad::startDownloadUrl(const nlohmann::json& url, Completion completion) {
    completionfn = std::move(completion);
    // Resets the per-run state so a second start on the same downloader reports and toasts afresh.
    finished_ = false;
    shownProgress_.clear();
    std::optional<platform::Url> address;
    // A url that is not text leaves the address empty for the session.
    if (url.is_string()) address = platform::Url::fromString(url.get<std::string>());
    setDownloadTask(session()->downloadTaskWithURL(address));
    downloadTask()->resume();
    toast::showToast(webView, "开始更新");
}

void dravoSessionDownLoad::resume() {
    if (!resumeData_) return;
    paused_ = false;
    setDownloadTask(session()->downloadTaskWithResumeData(*resumeData_));
    downloadTask()->resume();
    // Resume data serves once and is then dropped.
    setResumeData(std::nullopt);
}

void dravoSessionDownLoad::pause() {
    if (!downloadTask_ || finished_ || installing_) return;
    // Set before cancelling, so the cancellation's error is not taken as a failure; the callback
    // clears it when no resume data came back, so an error arriving after that ends the run as
    // failed.
    paused_ = true;
    std::weak_ptr<dravoSessionDownLoad> weakSelf = weak_from_this();
    downloadTask_->cancelByProducingResumeData([weakSelf](std::optional<std::string> data) {
        auto self = weakSelf.lock();
        if (!self) return;
        self->paused_ = data.has_value();
        self->setResumeData(std::move(data));
    });
}

void dravoSessionDownLoad::writeFile() {}

void dravoSessionDownLoad::URLSessionDownloadTaskDidFinishDownloadingToURL(platform::DownloadSession&,
                                                                           platform::DownloadTask& downloadTask,
                                                                           const platform::Url& location) {
    if (!isSuccessStatus(downloadTask.statusCode())) {
        platform::log("更新包下载失败，HTTP状态：" + std::to_string(downloadTask.statusCode()));
        // The body is not installed; finished_ then keeps any later error callback from reporting
        // again.
        return finish(false);
    }
    // Until the install reports back, the downloader keeps itself (and with it
    // the view and the completion) alive; the install thread holds only a weak
    // reference, so nothing of the downloader is ever released there.
    installing_ = shared_from_this();
    platform::content::WebContentCache::install(
        {location.filePath(), deletesListedFiles_},
        [weakSelf = weak_from_this()](bool installed, const std::string& cause) {
            if (auto self = weakSelf.lock()) self->installFinished(installed, cause);
        });
}

void dravoSessionDownLoad::installFinished(bool installed, const std::string& cause) {
    // Moving installing_ out releases the self-reference only when this function returns, after
    // the toast and the completion have run.
    auto keepAlive = std::move(installing_);
    if (!installed) {
        platform::log("Update not installed: " + cause);
        return finish(false);
    }
    toast::showToast(webView, "恭喜,更新成功");
    finish(true);
}

void dravoSessionDownLoad::URLSessionDownloadTaskDidWriteDataTotalBytesWrittenTotalBytesExpectedToWrite(
    platform::DownloadSession&, platform::DownloadTask&, std::int64_t, std::int64_t totalBytesWritten,
    std::int64_t totalBytesExpectedToWrite) {
    // Without a known size there is no share to show.
    if (totalBytesExpectedToWrite <= 0) return;
    // A toast that repeats the one before it would only hide it again.
    std::string text = progressText(totalBytesWritten, totalBytesExpectedToWrite);
    if (text == shownProgress_) return;
    shownProgress_ = text;
    toast::showToast(webView, text);
}

void dravoSessionDownLoad::URLSessionDownloadTaskDidResumeAtOffsetExpectedTotalBytes(platform::DownloadSession&,
                                                                                     platform::DownloadTask&,
                                                                                     std::int64_t, std::int64_t) {}

void dravoSessionDownLoad::URLSessionTaskDidCompleteWithError(platform::DownloadSession&, platform::DownloadTask&,
                                                              const std::optional<platform::DownloadError>& error) {
    // Ignores the no-error case, cancellations made by pause, and errors after an outcome was
    // already given.
    if (!error || paused_ || finished_) return;
    platform::log("更新包下载失败：" + error->description);
    finish(false);
}

void dravoSessionDownLoad::finish(bool installed) {
    // Set before the completion so callbacks it triggers see the run as ended.
    finished_ = true;
    if (completionfn) completionfn(installed);
}
