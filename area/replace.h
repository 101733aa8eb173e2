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

// Those of `joined` (listing names in directory `dir`, "" for the current one) whose new
// listing "_" + name is still there, or may be, in the order given.
std::vector<std::string> NotReplaced(std::string_view dir, std::span<const std::string> joined);

// Why a listing was not replaced: another program holds it open, or holds another listing of
// its directory open (nothing there was deleted).
inline constexpr std::string_view kInUseReason = "in use by another program";
inline constexpr std::string_view kBesideInUseReason = "another listing here is in use";

// The line, without line end, that reports a listing NotReplaced returned, and why where
// `reason` is not empty: "Not replaced: NAME (REASON; new listing kept as _NAME)".
std::string NotReplacedLine(std::string_view name, std::string_view reason = "");

}  // namespace bbsjoin
