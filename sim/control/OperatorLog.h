// What the virtual printer has to tell the person at the bench: a spooled job's end in the
// scheduler's own words, a stripe the spooler cannot reach. Standard error always; the file
// QDX_SIM_MESSAGES names too, so a program can hand the words on (the command line's JSON does).
#ifndef QDXSIM_OPERATOR_LOG_H
#define QDXSIM_OPERATOR_LOG_H

#include "spooler/Readiness.h"

#include <filesystem>
#include <string>

namespace qdxsim {

// One line, "qdx-virtual-printer: " and the text on standard error, the text alone in the file
// (appended; created when missing, never through a symbolic link, never waited for: anything but a
// regular file is refused, said once on standard error). Line breaks and tabs in the text become
// spaces and other control characters a mark (spooler/PlainText.h), so a line is always one message
// and never steers the terminal. A file that cannot be written loses only its copy.
void TellOperator(const std::filesystem::path& messagesFile, const std::string& text);

// Tells the program reading the messages file where a card that left its printer was written: one
// line, "card-folder", a tab and the folder's absolute path with '%' and every byte outside
// printable ASCII percent-encoded, so that any folder fits on one line and none steers a terminal.
// No message holds a tab (TellOperator makes tabs spaces), so none reads as such a line. It goes
// to the file alone: a line on standard error for every card would bury those that need the
// operator, who finds the cards in the output folder.
void TellCardFolder(const std::filesystem::path& messagesFile,
                    const std::filesystem::path& cardFolder);

// What a program reading the messages file is to know of a card's job beyond its code: a job the
// bench gave up on whose cancel the scheduler never confirmed, or a card that came out twice.
enum class JobNote { MayStillPrint, CameOutTwice };

// One line to the file alone, beside the words TellOperator already said: "may-still-print" or
// "came-out-twice", a tab, the job's id, a tab and the queue's name percent-encoded as a card's
// folder is.
void TellJobNote(const std::filesystem::path& messagesFile, JobNote note, const std::string& queue,
                 int jobId);

// Tells the program reading the messages file what the open check read of the printer: one line to
// the file alone, "readiness", a tab and the reading's record (spooler/ReadinessRecord.h), which
// holds tabs of its own and no line break.
void TellReading(const std::filesystem::path& messagesFile, const spooler::Readiness& reading);

} // namespace qdxsim

#endif
