#pragma once
// A start asked by the lab's dashboard, by the operator's own rules: what the workstation adds
// before them (remote control allowed here, the operator not in the middle of editing that
// channel, a result file that is new and stays in the working directory, a program that reads),
// then the rules of "Пуск" itself (recording/test_start.h).

#include <optional>
#include <string>

#include "control/request_file.h"
#include "core/station.h"

namespace vez::control {

// The operator has changed channel c's program in the editor and not stored it yet.
bool operatorEditing(const Station& station, int c);

// Where the request's test is recorded: NAME.txt beside Settings.bin.
std::string remoteResultPath(const Station& station, const RemoteRequest& request);

// Why the start cannot be taken, by the workstation's own rules; nullopt when those allow it.
// Changes nothing.
std::optional<std::string> remoteStartRefusal(const Station& station, const RemoteRequest& request,
                                              bool allowed);

// Puts the request's program, object and result file onto its channel and checks the
// operator's rules (prepareStartOn): nullopt when the start may follow (startTest), else the
// reason, with the channel, the editor and the selection as they were.
std::optional<std::string> prepareRemoteStart(Station& station, const RemoteRequest& request,
                                              bool allowed);

// The test started, from prepareRemoteStart's channel: the operator's one-shot "ЗМЗШ откл." is
// theirs and stays for their own next start.
void startRemoteTest(Station& station, const RemoteRequest& request);

// What the window's messages say of a start from the lab.
std::string remoteStartMessage(const RemoteRequest& request);

}  // namespace vez::control
