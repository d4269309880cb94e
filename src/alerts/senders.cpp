/*
 * Makes single delivery attempts over libcurl, one for mail and one for webhooks. Each call builds
 * a fresh handle with common time limits, points libcurl's callbacks at locals of the sending
 * function, and runs the transfer before returning. What the server said is gathered into a string
 * during the transfer and ends up in the SendResult with the verdict. Nothing is retried here, and
 * no state is shared between calls apart from libcurl's global setup.
 */
#include "alerts/senders.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace vez::alerts {
namespace {

using Easy = std::unique_ptr<CURL, void (*)(CURL*)>;
using List = std::unique_ptr<curl_slist, void (*)(curl_slist*)>;

// A null handle is passed back as it is, so callers test it before use. Connecting gets at most 10
// seconds of the attempt: a timeout of 30 gives 10 for connecting and 30 overall, a timeout of 5
// gives 5 for both.
Easy easy(Seconds timeout) {
    Easy e(curl_easy_init(), curl_easy_cleanup);
    if (!e) return e;
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process when
    // other threads are running.
    curl_easy_setopt(e.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e.get(), CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(std::min<long long>(timeout.count(), 10)));
    curl_easy_setopt(e.get(), CURLOPT_TIMEOUT, static_cast<long>(timeout.count()));
    // Never a proxy from the environment: the rules file says where alerts go.
    curl_easy_setopt(e.get(), CURLOPT_NOPROXY, "*");
    return e;
}

// The last line the server sent, for the dashboard's "failed with the server's reply".
int noteReply(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
    if (type != CURLINFO_HEADER_IN) return 0;
    std::string line(data, size);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Each non-empty line overwrites the one before, so after the transfer the last one is left,
    // cut to 300 bytes.
    if (!line.empty()) *static_cast<std::string*>(user) = line.substr(0, 300);
    return 0;
}

// Keeps the first 300 bytes of the answer but reports the whole block as taken, because libcurl
// aborts a transfer whose callback returns less. With 250 bytes held and 100 arriving, 50 are
// added and 100 returned.
std::size_t keepBody(char* data, std::size_t size, std::size_t n, void* user) {
    auto* body = static_cast<std::string*>(user);
    if (body->size() < 300) body->append(data, std::min<std::size_t>(size * n, 300 - body->size()));
    return size * n;
}

// Holds a reference, so the message must outlive the transfer.
struct Upload {
    const std::string& text;
    std::size_t at = 0;
};

// Hands out the text piece by piece; `at` never passes its end, and once it gets there the 0
// returned tells libcurl the message is complete.
std::size_t readUpload(char* buffer, std::size_t size, std::size_t n, void* user) {
    auto* u = static_cast<Upload*>(user);
    const std::size_t take = std::min(size * n, u->text.size() - u->at);
    std::memcpy(buffer, u->text.data() + u->at, take);
    u->at += take;
    return take;
}

// The handle's error buffer is more specific than the code's general text, but can be empty. A
// reply is put in front unless the error already contains it: "550 unknown user" with "RCPT
// failed: 550" becomes "550 unknown user (RCPT failed: 550)".
SendResult outcome(CURLcode code, const char* error, const std::string& reply) {
    if (code == CURLE_OK) return {true, reply};
    std::string why = error[0] ? error : curl_easy_strerror(code);
    if (!reply.empty() && why.find(reply) == std::string::npos) why = reply + " (" + why + ")";
    return {false, why};
}

}  // namespace

void initialiseCurl() { curl_global_init(CURL_GLOBAL_DEFAULT); }

SendResult sendMail(const SmtpSettings& smtp, const std::optional<Login>& login,
                    const std::vector<std::string>& to, const std::string& message,
                    Seconds timeout) {
    Easy e = easy(timeout);
    if (!e) return {false, "libcurl could not start"};
    char error[CURL_ERROR_SIZE] = {};
    std::string reply;
    List rcpt(nullptr, curl_slist_free_all);
    // Appending returns the head of the same list, so the old pointer is released first; otherwise
    // reset would free the nodes just extended.
    for (const std::string& t : to)
        rcpt.reset(curl_slist_append(rcpt.release(), ("<" + t + ">").c_str()));
    Upload upload{message};
    CURL* c = e.get();
    curl_easy_setopt(c, CURLOPT_URL, smtp.url.c_str());
    curl_easy_setopt(c, CURLOPT_USE_SSL,
                     smtp.startTls == StartTls::Required    ? CURLUSESSL_ALL
                     : smtp.startTls == StartTls::IfOffered ? CURLUSESSL_TRY
                                                            : CURLUSESSL_NONE);
    if (login) {
        curl_easy_setopt(c, CURLOPT_USERNAME, login->user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, login->password.c_str());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, ("<" + smtp.from + ">").c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, noteReply);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &reply);
    // The debug callback is called only in verbose mode, so without this `reply` would stay empty.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    return outcome(curl_easy_perform(c), error, reply);
}

SendResult postWebhook(const std::string& url, const std::string& body, const std::string& key,
                       Seconds timeout) {
    Easy e = easy(timeout);
    if (!e) return {false, "libcurl could not start"};
    char error[CURL_ERROR_SIZE] = {};
    std::string answer;
    List headers(nullptr, curl_slist_free_all);
    for (const std::string& h : {std::string("Content-Type: application/json; charset=utf-8"),
                                 "Idempotency-Key: " + key}) {
        headers.reset(curl_slist_append(headers.release(), h.c_str()));
    }
    CURL* c = e.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    // libcurl keeps this pointer without copying the body, which therefore has to stay unchanged
    // until the transfer ends.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, keepBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    const CURLcode code = curl_easy_perform(c);
    // No usable HTTP exchange took place, so the reason comes from libcurl alone.
    if (code != CURLE_OK) return outcome(code, error, {});
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    std::string reply = "HTTP " + std::to_string(status);
    if (!answer.empty()) reply += ": " + answer;
    // An HTTP error status still counts as CURLE_OK for libcurl, so the status decides here.
    // Redirects are not followed, so a 302 is a failure too; a 404 answering "gone" gives "HTTP
    // 404: gone".
    return {status >= 200 && status < 300, reply};
}

}  // namespace vez::alerts
