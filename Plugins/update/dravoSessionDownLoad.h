#pragma once
// Downloads one web-content update archive, shows the transfer's progress as
// toasts on a view (one per change of the shown text, none without a view),
// installs the archive over the WebContentCache and tells its completion
// whether the update is in place.
//
// The install runs on the web-content cache's install thread
// (platform::content::WebContentCache::install) while the main thread goes on;
// its outcome, the success toast and the completion come on the main queue,
// after every toast of the transfer. The download session keeps the
// downloader alive while its transfer runs and the downloader keeps itself
// alive while its install runs, so a caller may let go of it right after
// startDownloadUrl.
#include "platform/foundation/DownloadSession.h"
#include "platform/ui/View.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class dravoDownloadViewController;

class dravoSessionDownLoad : public platform::DownloadSessionDelegate,
                             public std::enable_shared_from_this<dravoSessionDownLoad> {
public:
    // true: the archive is installed; false: the transfer or the installation
    // failed and the WebContentCache is as it was.
    using Completion = std::function<void(bool installed)>;

    static std::shared_ptr<dravoSessionDownLoad> init();
    static std::shared_ptr<dravoSessionDownLoad> init(std::shared_ptr<ui::View> view);

    // The install also deletes the paths that the new tree's deleteFiles
    // lists, in the same step; off unless asked.
    void setDeletesListedFiles(bool deletes) { deletesListedFiles_ = deletes; }

    // Made on first use, the same afterwards. Its transfers stop at the
    // archive limits (platform::content::kArchiveDownloadLimits).
    std::shared_ptr<platform::DownloadSession> session();
    // `url` is the archive's address; a value that is not text, or text that
    // makes no URL, fails like a transfer.
    void startDownloadUrl(const nlohmann::json& url, Completion completion);
    // Goes on with a paused transfer; without resume data it does nothing.
    void resume();
    // Stops the transfer and keeps what is needed to go on; a transfer that
    // cannot be continued ends as failed. Does nothing once the archive is
    // being installed.
    void pause();
    void writeFile();

    void URLSessionDownloadTaskDidFinishDownloadingToURL(platform::DownloadSession& session,
                                                         platform::DownloadTask& downloadTask,
                                                         const platform::Url& location) override;
    void URLSessionDownloadTaskDidWriteDataTotalBytesWrittenTotalBytesExpectedToWrite(
        platform::DownloadSession& session, platform::DownloadTask& downloadTask, std::int64_t bytesWritten,
        std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite) override;
    void URLSessionDownloadTaskDidResumeAtOffsetExpectedTotalBytes(platform::DownloadSession& session,
                                                                   platform::DownloadTask& downloadTask,
                                                                   std::int64_t fileOffset,
                                                                   std::int64_t expectedTotalBytes) override;
    void URLSessionTaskDidCompleteWithError(platform::DownloadSession& session, platform::DownloadTask& task,
                                            const std::optional<platform::DownloadError>& error) override;

    std::shared_ptr<platform::DownloadTask> downloadTask() const { return downloadTask_; }
    void setDownloadTask(std::shared_ptr<platform::DownloadTask> task) { downloadTask_ = std::move(task); }
    const std::optional<std::string>& resumeData() const { return resumeData_; }
    void setResumeData(std::optional<std::string> data) { resumeData_ = std::move(data); }
    void setSession(std::shared_ptr<platform::DownloadSession> session) { session_ = std::move(session); }
    std::shared_ptr<dravoDownloadViewController> viewCtrl() const { return viewCtrl_; }
    void setViewCtrl(std::shared_ptr<dravoDownloadViewController> controller) { viewCtrl_ = std::move(controller); }

private:
    explicit dravoSessionDownLoad(std::shared_ptr<ui::View> view) : webView(std::move(view)) {}

    void installFinished(bool installed, const std::string& cause);
    void finish(bool installed);

    Completion completionfn;
    std::shared_ptr<ui::View> webView;
    std::shared_ptr<platform::DownloadTask> downloadTask_;
    std::optional<std::string> resumeData_;
    std::shared_ptr<platform::DownloadSession> session_;
    std::shared_ptr<dravoDownloadViewController> viewCtrl_;
    std::string shownProgress_;
    std::shared_ptr<dravoSessionDownLoad> installing_;  // itself, while its install runs
    bool paused_ = false;
    bool finished_ = false;
    bool deletesListedFiles_ = false;
};
