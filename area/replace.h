// Putting the new listings in place of the old ones, through the command processor.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace bbsjoin {

// The two command tails, in the order they run.
inline constexpr std::string_view kDeleteOldListings = "/C del Files.* > NUL";
inline constexpr std::string_view kRenameNewListings = "/C rename _Files.* files.* > NUL";

// Name of the command processor that stands beside the program.
inline constexpr std::string_view kDefaultCommandProcessor = "bbscmd";

// The command processor to run: `comspec` when the environment holds COMSPEC at all (an
// empty one runs nothing), else kDefaultCommandProcessor in the directory of `program_path`
// ("" when that path is unknown).
std::string CommandProcessorPath(const std::optional<std::string>& comspec,
                                 std::string_view program_path);

// Ends the run (RunError) before anything in the current directory is changed when the command
// processor could not work there (on Windows: a path too long for cmd.exe's current directory).
void RefuseWhereCommandProcessorCannotWork();

// Runs the command processor with kDeleteOldListings, waits, then with kRenameNewListings and
// waits, looking COMSPEC up before each. Always runs both; returns why the first that could not
// be started failed, or success (what the commands did is for the caller to check on disk).
// `*path` gets the command processor's path (both look-ups find the same environment).
platform::Error ReplaceOldListings(std::string* path);

// The line, without line end, that names a command processor that could not be started and
// says why: "Command processor not started: \"PATH\" (error 002: reason)" (quoted, so that an
// empty COMSPEC shows as "").
std::string NotStartedLine(std::string_view path, const platform::Error& error);

// After the command processor ran (`started`: it could be started), why listing `name` of
// directory `dir` ("" for the current one) is not replaced, `joined_there` when the file of that
// name is still the one joined: one of the reasons below, told by what is on disk now; "" when
// its new listing is gone, and only then.
std::string_view WhyNotReplaced(std::string_view dir, const std::string& name, bool joined_there,
                                bool started);

// Why a listing was not replaced, as the run found it. Before the command processor: another
// program holds it open, or holds another listing of its directory open, or it (or another)
// changed after it was read; nothing there was deleted then.
inline constexpr std::string_view kInUseReason = "in use by another program";
inline constexpr std::string_view kBesideInUseReason = "another listing here is in use";
inline constexpr std::string_view kChangedReason = "changed during the run";
inline constexpr std::string_view kBesideChangedReason = "another listing changed";
// After it, by what is on disk: the command processor could not be started; the old listing is
// still there, read-only or not deleted; the old listing is gone but its new listing could not
// be renamed (the next run does that first); another file has the name now.
inline constexpr std::string_view kNotStartedReason = "command processor not started";
inline constexpr std::string_view kReadOnlyReason = "old listing is read-only";
inline constexpr std::string_view kNotDeletedReason = "old listing not deleted";
inline constexpr std::string_view kNotRenamedReason = "not renamed; the next run renames it";
inline constexpr std::string_view kTakenReason = "another file took its name";

// The line, without line end, that reports a listing not replaced, and why where `reason` is
// not empty: "Not replaced: NAME (REASON; new listing kept as _NAME)".
std::string NotReplacedLine(std::string_view name, std::string_view reason = "");

}  // namespace bbsjoin
