#pragma once
// Download tasks in the manner of a URL session. Each task transfers with libcurl
// on a worker thread of its own; every callback reaches the session's delegate on
// the main queue, in this order: resumed (only for a task made from resume data),
// progress as the body arrives (once per hundredth of an announced length, the
// whole length always among them), finished with the body's temporary file (which
// is removed as soon as that callback returns), and last the end of the task,
// with an error when the transfer failed or was cancelled.
//
// Only http and https addresses are fetched. The session holds its delegate
// weakly; a running task keeps the delegate, the session and itself alive until
// its end has been delivered, so a caller may let go of all three once the task
// has started.
#include "platform/foundation/Url.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class DownloadSession;
class DownloadTask;

struct DownloadError {
    enum class Code { BadUrl, BadResumeData, Transfer, Cancelled, FileSystem, TooLarge };
    Code code;
    std::string description;
};

// Bounds on what a session's tasks write. A body that passes maxBodyBytes (or
// announces a length over it), or that would leave less than keepFreeBytes free
// on the file system of the tmp folder, fails its task (TooLarge, FileSystem)
// and its file is removed.
struct DownloadLimits {
    std::int64_t maxBodyBytes = INT64_MAX;
    std::uint64_t keepFreeBytes = 0;
};

class DownloadSessionDelegate {
public:
    virtual ~DownloadSessionDelegate() = default;

    virtual void URLSessionDownloadTaskDidFinishDownloadingToURL(DownloadSession& session, DownloadTask& task,
                                                                 const Url& location) = 0;
    // totalBytesExpectedToWrite is -1 when the server did not announce a length.
    virtual void URLSessionDownloadTaskDidWriteDataTotalBytesWrittenTotalBytesExpectedToWrite(
        DownloadSession& /*session*/, DownloadTask& /*task*/, std::int64_t /*bytesWritten*/,
        std::int64_t /*totalBytesWritten*/, std::int64_t /*totalBytesExpectedToWrite*/) {}
    virtual void URLSessionDownloadTaskDidResumeAtOffsetExpectedTotalBytes(DownloadSession& /*session*/,
                                                                           DownloadTask& /*task*/,
                                                                           std::int64_t /*fileOffset*/,
                                                                           std::int64_t /*expectedTotalBytes*/) {}
    // The last callback of every task; no error after a finished callback.
    virtual void URLSessionTaskDidCompleteWithError(DownloadSession& /*session*/, DownloadTask& /*task*/,
                                                    const std::optional<DownloadError>& /*error*/) {}
};

class DownloadSession : public std::enable_shared_from_this<DownloadSession> {
public:
    // Bodies are written to tmp/<prefix>XXXXXX.
    static constexpr const char* kBodyFilePrefix = "download-";

    // The default configuration: 60 seconds without progress fail a transfer.
    static std::shared_ptr<DownloadSession> make(std::weak_ptr<DownloadSessionDelegate> delegate,
                                                 DownloadLimits limits = {});

    // A task for the address; an absent address makes a task that fails when started.
    std::shared_ptr<DownloadTask> downloadTaskWithURL(const std::optional<Url>& url);
    // A task that goes on where a cancelled one stopped; damaged data makes a
    // task that fails when started.
    std::shared_ptr<DownloadTask> downloadTaskWithResumeData(const std::string& resumeData);

    std::shared_ptr<DownloadSessionDelegate> delegate() const { return delegate_.lock(); }

private:
    DownloadSession(std::weak_ptr<DownloadSessionDelegate> delegate, DownloadLimits limits)
        : delegate_(std::move(delegate)), limits_(limits) {}

    std::weak_ptr<DownloadSessionDelegate> delegate_;
    DownloadLimits limits_;
};

class DownloadTask : public std::enable_shared_from_this<DownloadTask> {
public:
    enum class State { Suspended, Running, Canceling, Completed };
    struct Shared;

    ~DownloadTask();
    DownloadTask(const DownloadTask&) = delete;
    DownloadTask& operator=(const DownloadTask&) = delete;

    // Starts the transfer (main thread). Only the first call does anything.
    void resume();
    void cancel();
    // Stops the transfer; the handler then gets the data with which a new task
    // can go on, or nothing when the transfer cannot be resumed.
    void cancelByProducingResumeData(std::function<void(std::optional<std::string>)> handler);

    State state() const { return state_; }
    const std::optional<Url>& originalURL() const { return url_; }
    // The HTTP status of the answer; 0 before the headers arrived.
    long statusCode() const;

private:
    friend class DownloadSession;
    DownloadTask(std::shared_ptr<DownloadSession> session, std::optional<Url> url);

    void failBeforeTransfer(DownloadError error);
    void deliverProgress();
    void deliverResumed(std::int64_t offset, std::int64_t expectedTotal);
    void deliverEnd(std::optional<DownloadError> error);

    std::weak_ptr<DownloadSession> session_;
    std::optional<Url> url_;
    std::optional<DownloadError> startError_;  // damaged resume data
    State state_ = State::Suspended;
    std::shared_ptr<Shared> shared_;
    std::function<void(std::optional<std::string>)> resumeDataHandler_;
    std::int64_t deliveredBytes_ = 0;
    // While running: the delegate, the session and the task itself.
    struct KeepAlive {
        std::shared_ptr<DownloadSessionDelegate> delegate;
        std::shared_ptr<DownloadSession> session;
        std::shared_ptr<DownloadTask> task;
    } keepAlive_;
};

}  // namespace platform
