// What a step of a run in one directory holds while it works: the listing it reads, the new
// listing it makes (or the left-over it compares), the name of a new listing not yet whole, and
// the one read and one write buffer. The steps are the join, the copy of a kept listing, the
// comparison of a left-over, and batch mode's survey and dry run: one runs at a time, so they
// share all of it, and on MS-DOS that is what makes the blocks large enough.
#pragma once

#include <span>
#include <string>

#include "platform/file.h"

namespace bbsjoin {

class RunState {
 public:
  // The listing a step reads. A step opens it (closing what a step before left) and closes it.
  platform::File listing;
  // The new listing a step makes, or the left-over it compares; opened and closed as `listing`.
  platform::File new_listing;
  // Set while the command processor may be changing the area, for the out-of-memory end's
  // reason (AreaOutOfMemory).
  bool replacing = false;

  // kReadBufferSize bytes. The join's head, looked at before the join, is read into its start.
  std::span<char> read_buffer();
  // kWriteBufferSize bytes. Nothing may be storing from it when another step takes it: the
  // join and the copy return only once their blocks are stored.
  std::span<char> write_buffer();

  // New listing `name`, created by this run, is being filled through `new_listing`: a failure
  // reported from now on closes and removes it before the report, so that no partial copy stays
  // behind (where the removal fails too, it stays beside its listing, which nothing has
  // deleted, and the next run writes over it).
  void Making(const std::string& name);
  // The new listing of Making is whole: a failure leaves it.
  void Made();

  // Closes both files, errors ignored: what a step before left open, or a comparison's files
  // once it is done.
  void CloseFiles();

  // After a step that a failure ended inside a guarded step: waits for a flush still under way,
  // closes both files (errors are ignored) and clears `replacing`, so that the next directory
  // starts afresh; on Windows an open file stops the command processor from deleting or
  // renaming it.
  void Reset();

 private:
  static void RemovePartial();  // the failure report's clean-up while Making

  std::string partial_;  // the new listing being made, "" once it is whole or gone
};

// The run's one state, the area's.
RunState& TheRunState();

}  // namespace bbsjoin
