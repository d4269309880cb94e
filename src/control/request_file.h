#pragma once
// A request from the lab's dashboard as the workstation receives it: one file in the inbox of its
// working directory, named by the request's id and written whole (temporary file, sync, rename),
// so the workstation sees a request entirely or not at all. The lab's ingester writes them; the
// workstation reads them at its tick and removes each once its outcome is in the journal.
// UTF-8 with LF ends; a start carries the program's .prg bytes as they are in the library.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vez::control {

inline constexpr const char* kInboxDirName = "Inbox";

enum class RequestAction { Start, Stop };

struct RemoteRequest {
    long long id = 0;
    int channel = 0;  // 1..8
    RequestAction action = RequestAction::Start;
    std::string requestedBy;  // the account that asked
    // A start only: what the operator's "Пуск" takes from the editor and "Файл...".
    std::string objectName;
    std::string resultFile;   // NAME.txt, a bare name: the test's files go beside Settings.bin
    std::string programName;  // as the library names it
    std::string program;      // the .prg file's bytes (CP1251, CR LF)
};

// The file's text; nullopt when a text field holds a tab or a line end, which the format cannot
// carry (the program's bytes are carried as they are).
std::optional<std::string> requestText(const RemoteRequest& request);
std::optional<RemoteRequest> parseRequest(std::string_view text);

std::string inboxDir(const std::string& settingsDir);
std::string requestPath(const std::string& settingsDir, long long id);

// Writes the request into the inbox, creating the inbox when missing; durable when it returns
// true. False when the request cannot be carried or the file cannot be written.
bool writeRequest(const std::string& settingsDir, const RemoteRequest& request);

// The ids of the requests in the inbox, smallest first; other files are left alone.
std::vector<long long> inboxIds(const std::string& settingsDir);

}  // namespace vez::control
