/*
 * Runs each download task's libcurl transfer on a detached worker thread and carries its events
 * back to the main queue. resume() fills the task's Shared block with the address, the body path
 * and three posting functions, then the worker runs runTransfer. Its write callback opens the body
 * file on the first byte (startBody), checks the size and free-space limits, writes, and posts
 * progress; the outcome is posted last. Counters in Shared are kept under its mutex, and the
 * cancel flag and status code are atomics. On the main queue, the deliver methods call the
 * delegate, and deliverEnd releases the keep-alive references and removes the body file unless
 * resume data keeps it.
 */
#include "platform/foundation/DownloadSession.h"

#include "platform/foundation/CookieStore.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/UrlLoading.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

// What the worker thread and the main queue share. The worker never touches the
// task: it only calls the three posting functions, which the task set up.
struct DownloadTask::Shared {
    std::string url;
    std::string bodyPath;
    // An offset of 0 from resume data still counts as resumed: no Range header is sent, but a
    // resume at offset 0 is reported.
    std::int64_t resumeOffset = -1;  // -1: not a resumed task
    // Written by the main thread and read by the worker, or the other way round, without the
    // mutex.
    std::atomic<bool> cancelRequested{false};
    std::atomic<long> statusCode{0};
    DownloadLimits limits;

    std::mutex mutex;
    // Includes the bytes already on disk when a range was honoured, because startBody seeds it
    // with the offset.
    std::int64_t totalWritten = 0;
    std::int64_t expected = -1;
    // True from the moment a progress post is queued until deliverProgress runs, so at most one
    // post waits on the main queue.
    bool progressPending = false;
    std::int64_t deliveredMark = -1;  // progressMark of the last delivered progress

    std::function<void()> postProgress;
    std::function<void(std::int64_t offset, std::int64_t expected)> postResumed;
    std::function<void(std::optional<DownloadError>)> postEnd;
};

namespace {

using Shared = DownloadTask::Shared;

// Serves as the connect timeout and as the window in which a transfer slower than one byte a
// second is aborted.
constexpr long kIdleSeconds = 60;
// A chain longer than this is a loop or a server's fault, not an update.
constexpr long kMaxRedirects = 10;

// mkostemp makes an empty file with a unique name. Its descriptor is closed at once, and startBody
// later reopens the file by path. If the folder cannot be made, mkostemp fails and the result is
// nullopt.
std::optional<std::string> makeBodyFile() {
    std::error_code ignored;
    fs::path folder = folders::tmp();
    fs::create_directories(folder, ignored);
    std::string pattern = (folder / (std::string(DownloadSession::kBodyFilePrefix) + "XXXXXX")).string();
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    ::close(fd);
    return pattern;
}

// Resume data names a body file; only files this session made may be continued.
bool isOwnBodyFile(const fs::path& path) {
    // The parent is compared as the path is written, not resolved, so a path spelled differently
    // from folders::tmp() is refused.
    std::error_code ignored;
    return path.parent_path() == fs::path(folders::tmp()) &&
           path.filename().string().starts_with(DownloadSession::kBodyFilePrefix) && fs::is_regular_file(path, ignored);
}

// Lives on the worker's stack for one transfer; libcurl's callbacks get its address.
struct Transfer {
    CURL* curl = nullptr;
    std::shared_ptr<Shared> shared;
    std::FILE* body = nullptr;
    bool bodyStarted = false;
    std::optional<DownloadError> refusal;  // a limit stopped the body
};

// Records why the body was stopped and returns false for the caller to pass on. The write callback
// then returns 0, libcurl aborts, and runTransfer reports this reason instead of libcurl's error.
bool refuse(Transfer& transfer, DownloadError::Code code, const std::string& description) {
    transfer.refusal = DownloadError{code, description};
    return false;
}

std::string tooLarge(std::int64_t maxBodyBytes) {
    return "the body passes the limit of " + std::to_string(maxBodyBytes) + " bytes";
}

// Whether `more` bytes still leave the room that must stay free where the body goes.
bool roomFor(Transfer& transfer, std::uint64_t more) {
    std::uint64_t keepFree = transfer.shared->limits.keepFreeBytes;
    if (keepFree == 0) return true;
    struct statvfs space {};
    if (::fstatvfs(::fileno(transfer.body), &space) != 0) return true;
    std::uint64_t available = std::uint64_t{space.f_bavail} * space.f_frsize;
    if (available >= more && available - more >= keepFree) return true;
    return refuse(transfer, DownloadError::Code::FileSystem,
                  "the body would leave less than " + std::to_string(keepFree) + " bytes free");
}

// Before the first byte is written: a length announced over the limit, or one
// for which there is no room, fails at once.
bool acceptAnnouncedLength(Transfer& transfer, std::int64_t expected, std::int64_t offset) {
    const DownloadLimits& limits = transfer.shared->limits;
    if (expected > limits.maxBodyBytes)
        return refuse(transfer, DownloadError::Code::TooLarge,
                      "the body announces " + std::to_string(expected) + " bytes, more than the limit of " +
                          std::to_string(limits.maxBodyBytes));
    // An unknown length (-1) passes. Only the part still to come must fit: a resume at 400 of 1000
    // needs room for 600.
    return expected < 0 || roomFor(transfer, static_cast<std::uint64_t>(expected - offset));
}

// Every write: the body never passes the limit, nor the room that must stay free.
bool acceptMore(Transfer& transfer, std::size_t bytes) {
    Shared& shared = *transfer.shared;
    std::int64_t written = 0;
    {
        std::lock_guard lock(shared.mutex);
        written = shared.totalWritten;
    }
    // Example: a limit of 1000, 900 already written and 200 more leave room for 100, which is
    // under 200, so the body is refused.
    if (static_cast<std::uint64_t>(shared.limits.maxBodyBytes - written) < bytes)
        return refuse(transfer, DownloadError::Code::TooLarge, tooLarge(shared.limits.maxBodyBytes));
    return roomFor(transfer, bytes);
}

// A resumed transfer appends when the server honours the range and starts over
// when it sends the whole body.
bool startBody(Transfer& transfer) {
    // Runs once, on the first write callback or, for an empty body, after the transfer. Only a 206
    // answer to a positive resume offset appends. Any other status truncates the file and counts
    // from 0; for example, a server that answers 200 to a resume at 400 starts the body over.
    Shared& shared = *transfer.shared;
    long status = 0;
    curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
    shared.statusCode = status;
    curl_off_t length = -1;
    curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    std::int64_t offset = shared.resumeOffset > 0 && status == 206 ? shared.resumeOffset : 0;
    // bodyStarted is set even when fopen fails, so the open is not retried, and writeBody stops at
    // its null check.
    transfer.body = std::fopen(shared.bodyPath.c_str(), offset > 0 ? "ab" : "wb");
    transfer.bodyStarted = true;
    if (!transfer.body) return false;
    // The length is the server's word: one that would pass the largest size
    // once added to what is already here counts as none.
    std::int64_t expected = length >= 0 && length <= INT64_MAX - offset ? offset + length : -1;
    {
        std::lock_guard lock(shared.mutex);
        shared.totalWritten = offset;
        shared.expected = expected;
    }
    // Every task made from resume data reports its resume, with offset 0 when the server ignored
    // the range.
    if (shared.resumeOffset >= 0) shared.postResumed(offset, expected);
    return acceptAnnouncedLength(transfer, expected, offset);
}

// Hundredths of the announced length; without one, every byte counts. A finer
// step than a hundredth shows in no progress display and only wakes the main
// thread.
std::int64_t progressMark(std::int64_t written, std::int64_t expected) {
    // Example: 250 of 1000 bytes gives mark 25. Without a length the mark is the byte count
    // itself, so every write changes it. Bytes past the announced length stay at 100.
    if (expected <= 0) return written;
    return written >= expected ? 100 : written * 100 / expected;
}

// Progress is posted at most once at a time and once per mark: a post still
// waiting on the main queue reports every byte written until it runs.
size_t writeBody(char* data, size_t size, size_t count, void* context) {
    // The write callback: any return other than the byte count makes libcurl abort the transfer.
    auto& transfer = *static_cast<Transfer*>(context);
    if (!transfer.bodyStarted && !startBody(transfer)) return 0;
    if (!transfer.body) return 0;
    size_t bytes = size * count;
    if (!acceptMore(transfer, bytes)) return 0;
    if (std::fwrite(data, 1, bytes, transfer.body) != bytes) return 0;
    Shared& shared = *transfer.shared;
    bool post = false;
    {
        std::lock_guard lock(shared.mutex);
        shared.totalWritten += static_cast<std::int64_t>(bytes);
        // Example: with 1000 expected and mark 25 delivered, a total of 260 gives mark 26 and
        // posts, unless a post is already waiting.
        post = !shared.progressPending && progressMark(shared.totalWritten, shared.expected) != shared.deliveredMark;
        if (post) shared.progressPending = true;
    }
    if (post) shared.postProgress();
    return bytes;
}

// A non-zero return aborts the transfer. runTransfer checks cancelRequested before anything else,
// so the end is reported as Cancelled rather than as a transfer error.
int checkCancel(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(context)->shared->cancelRequested ? 1 : 0;
}

void configure(Transfer& transfer) {
    CURL* curl = transfer.curl;
    const Shared& shared = *transfer.shared;
    curl_easy_setopt(curl, CURLOPT_URL, shared.url.c_str());
    // Both the first request and every redirect are limited to http and https.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    // Keeps libcurl from using signals for its timeouts, which a worker thread needs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kIdleSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kIdleSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // Without this, libcurl would never call checkCancel.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkCancel);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // "400-" asks for every byte from offset 400 on.
    std::string range = std::to_string(shared.resumeOffset) + "-";
    if (shared.resumeOffset > 0) curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
    // libcurl refuses an announced length over the limit before any body byte.
    std::int64_t alreadyHere = std::max<std::int64_t>(0, shared.resumeOffset);
    if (shared.limits.maxBodyBytes < INT64_MAX)
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(shared.limits.maxBodyBytes - alreadyHere));
}

// The cookie attachment lasts only while curl_easy_perform runs. The status is read again after
// the transfer because startBody may never have run. Failures are ranked: cancellation, then a
// limit refusal (which shows to libcurl as a write error), then libcurl's size limit, then other
// libcurl errors, and last a failed close.
std::optional<DownloadError> runTransfer(const std::shared_ptr<Shared>& shared) {
    Transfer transfer;
    transfer.curl = curl_easy_init();
    transfer.shared = shared;
    if (!transfer.curl) return DownloadError{DownloadError::Code::Transfer, "cannot make a transfer"};
    configure(transfer);
    CURLcode result = CURLE_OK;
    {
        CookieStore::Attachment cookieUse = CookieStore::current().attach(transfer.curl);
        result = curl_easy_perform(transfer.curl);
    }
    // A body with no bytes never reaches writeBody, so the file is created or truncated here and
    // the length checks still run.
    if (!transfer.bodyStarted && result == CURLE_OK) startBody(transfer);
    // fclose flushes buffered bytes, so its result decides whether the body was written.
    bool bodyWritten = transfer.body && std::fclose(transfer.body) == 0;
    long status = 0;
    curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
    shared->statusCode = status;
    curl_easy_cleanup(transfer.curl);
    if (shared->cancelRequested) return DownloadError{DownloadError::Code::Cancelled, "cancelled"};
    if (transfer.refusal) return transfer.refusal;
    if (result == CURLE_FILESIZE_EXCEEDED)
        return DownloadError{DownloadError::Code::TooLarge, "the body announces more than the limit of " +
                                                                std::to_string(shared->limits.maxBodyBytes) + " bytes"};
    if (result != CURLE_OK) return DownloadError{DownloadError::Code::Transfer, curl_easy_strerror(result)};
    if (!bodyWritten) return DownloadError{DownloadError::Code::FileSystem, "cannot write the body file"};
    return std::nullopt;
}

// curl_global_init must not run alongside other libcurl calls, so resume() runs it once before it
// starts any worker.
void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The offset is the size of the file on disk, not the counted total. A missing or empty file gives
// no resume data, and deliverEnd then removes it.
std::optional<std::string> encodeResumeData(const Shared& shared) {
    std::error_code error;
    auto written = fs::file_size(shared.bodyPath, error);
    if (error || written == 0) return std::nullopt;
    return nlohmann::json{{"url", shared.url}, {"path", shared.bodyPath}, {"offset", written}}.dump();
}

}  // namespace

std::shared_ptr<DownloadSession> DownloadSession::make(std::weak_ptr<DownloadSessionDelegate> delegate,
                                                       DownloadLimits limits) {
    // The constructor is private, so make_shared cannot reach it.
    return std::shared_ptr<DownloadSession>(new DownloadSession(std::move(delegate), limits));
}

std::shared_ptr<DownloadTask> DownloadSession::downloadTaskWithURL(const std::optional<Url>& url) {
    auto task = std::shared_ptr<DownloadTask>(new DownloadTask(shared_from_this(), url));
    task->shared_->limits = limits_;
    if (url) task->shared_->url = url->absoluteString();
    return task;
}

std::shared_ptr<DownloadTask> DownloadSession::downloadTaskWithResumeData(const std::string& resumeData) {
    // With exceptions off, bad text yields a discarded value, which is not an object. value()
    // turns a missing key into null, so each field fails its type check.
    auto parsed = nlohmann::json::parse(resumeData, nullptr, false);
    bool valid = parsed.is_object() && parsed.value("url", nlohmann::json()).is_string() &&
                 parsed.value("path", nlohmann::json()).is_string() &&
                 parsed.value("offset", nlohmann::json()).is_number_integer();
    std::optional<Url> url = valid ? Url::fromString(parsed["url"].get<std::string>()) : std::nullopt;
    // A path that is not one of this session's body files in tmp makes the data count as damaged.
    if (url && !isOwnBodyFile(parsed["path"].get<std::string>())) url.reset();
    auto task = std::shared_ptr<DownloadTask>(new DownloadTask(shared_from_this(), url));
    task->shared_->limits = limits_;
    if (!url) {
        task->startError_ = DownloadError{DownloadError::Code::BadResumeData, "damaged resume data"};
        return task;
    }
    task->shared_->url = url->absoluteString();
    task->shared_->bodyPath = parsed["path"].get<std::string>();
    // A negative offset becomes 0; whether the file is appended to is still decided by the
    // server's answer in startBody.
    task->shared_->resumeOffset = std::max<std::int64_t>(0, parsed["offset"].get<std::int64_t>());
    return task;
}

DownloadTask::DownloadTask(std::shared_ptr<DownloadSession> session, std::optional<Url> url)
    : session_(std::move(session)), url_(std::move(url)), shared_(std::make_shared<Shared>()) {}

DownloadTask::~DownloadTask() = default;

long DownloadTask::statusCode() const { return shared_->statusCode; }

// keepAlive_ owns the task, so the lambdas may capture the raw this until deliverEnd releases it.
// The worker holds only the Shared block. A missing delegate means the task runs with no
// callbacks.
void DownloadTask::resume() {
    if (state_ != State::Suspended) return;
    if (startError_) return failBeforeTransfer(*startError_);
    if (!url_) return failBeforeTransfer({DownloadError::Code::BadUrl, "no download address"});
    // A new task gets a fresh file; a task from resume data goes on writing the file it names.
    if (shared_->bodyPath.empty()) {
        auto bodyFile = makeBodyFile();
        if (!bodyFile) return failBeforeTransfer({DownloadError::Code::FileSystem, "cannot make a body file"});
        shared_->bodyPath = *bodyFile;
    }
    state_ = State::Running;
    auto session = session_.lock();
    keepAlive_ = {session ? session->delegate() : nullptr, session, shared_from_this()};
    // Every post below runs on the main queue before the end is delivered, and
    // the task keeps itself alive until then.
    shared_->postProgress = [this] { mainqueue::post([this] { deliverProgress(); }); };
    shared_->postResumed = [this](std::int64_t offset, std::int64_t expected) {
        mainqueue::post([this, offset, expected] { deliverResumed(offset, expected); });
    };
    shared_->postEnd = [this](std::optional<DownloadError> error) {
        mainqueue::post([this, error] { deliverEnd(error); });
    };
    initialiseCurlOnce();
    std::thread([shared = shared_] { shared->postEnd(runTransfer(shared)); }).detach();
}

// Marks the task Running so that later resume or cancel calls do nothing. The end is posted, so it
// arrives on the main queue and never within the caller's call.
void DownloadTask::failBeforeTransfer(DownloadError error) {
    state_ = State::Running;
    auto session = session_.lock();
    keepAlive_ = {session ? session->delegate() : nullptr, session, shared_from_this()};
    mainqueue::post([this, error = std::move(error)] { deliverEnd(error); });
}

void DownloadTask::cancel() {
    // A suspended task ends as Cancelled. If it was made from resume data, deliverEnd removes the
    // body file it named.
    if (state_ == State::Suspended) return failBeforeTransfer({DownloadError::Code::Cancelled, "cancelled"});
    if (state_ != State::Running) return;
    state_ = State::Canceling;
    // The worker sees the flag at its next progress callback. Canceling and Completed tasks fall
    // through untouched.
    shared_->cancelRequested = true;
}

void DownloadTask::cancelByProducingResumeData(std::function<void(std::optional<std::string>)> handler) {
    if (state_ != State::Running) {
        // This is posted before any end that cancel() posts, so the handler gets nothing before
        // the task's last callback.
        mainqueue::post([handler = std::move(handler)] { handler(std::nullopt); });
        if (state_ == State::Suspended) cancel();
        return;
    }
    // Kept for deliverEnd, which produces the data once the worker has stopped and closed the
    // file.
    resumeDataHandler_ = std::move(handler);
    cancel();
}

void DownloadTask::deliverProgress() {
    std::int64_t total = 0, expected = -1;
    {
        // Clearing the flag under the lock lets the worker queue the next post. Recording the mark
        // stops repeats of the same hundredth.
        std::lock_guard lock(shared_->mutex);
        shared_->progressPending = false;
        total = shared_->totalWritten;
        expected = shared_->expected;
        shared_->deliveredMark = progressMark(total, expected);
    }
    if (total == deliveredBytes_) return;
    // Example: after a resume at 400 (set by deliverResumed), a total of 650 reports 250 written.
    std::int64_t written = total - deliveredBytes_;
    deliveredBytes_ = total;
    if (auto& delegate = keepAlive_.delegate)
        delegate->URLSessionDownloadTaskDidWriteDataTotalBytesWrittenTotalBytesExpectedToWrite(
            *keepAlive_.session, *this, written, total, expected);
}

void DownloadTask::deliverResumed(std::int64_t offset, std::int64_t expected) {
    deliveredBytes_ = offset;
    if (auto& delegate = keepAlive_.delegate)
        delegate->URLSessionDownloadTaskDidResumeAtOffsetExpectedTotalBytes(*keepAlive_.session, *this, offset,
                                                                            expected);
}

void DownloadTask::deliverEnd(std::optional<DownloadError> error) {
    // The local copy keeps the delegate, session and task alive through this call, though
    // keepAlive_ is cleared. When it goes out of scope, the task may be destroyed.
    KeepAlive keepAlive = std::move(keepAlive_);
    keepAlive_ = {};
    state_ = State::Completed;
    auto& delegate = keepAlive.delegate;
    // The finished callback comes only for a successful end and before the file is removed, so the
    // delegate must copy or move the body there.
    if (!error && delegate)
        delegate->URLSessionDownloadTaskDidFinishDownloadingToURL(*keepAlive.session, *this,
                                                                  Url::fileUrl(shared_->bodyPath));
    bool keepBody = false;
    if (resumeDataHandler_) {
        bool cancelled = error && error->code == DownloadError::Code::Cancelled;
        // Resume data is produced only for a cancelled end. When it is produced, the body file
        // stays for the new task.
        auto resumeData = cancelled ? encodeResumeData(*shared_) : std::nullopt;
        keepBody = resumeData.has_value();
        auto handler = std::move(resumeDataHandler_);
        handler(resumeData);
    }
    std::error_code ignored;
    if (!keepBody && !shared_->bodyPath.empty()) fs::remove(shared_->bodyPath, ignored);
    if (delegate) delegate->URLSessionTaskDidCompleteWithError(*keepAlive.session, *this, error);
}

}  // namespace platform
