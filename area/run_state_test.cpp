#include "area/run_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "area/check.h"
#include "area/new_listing.h"
#include "area/sites.h"
#include "platform/guarded_step.h"
#include "tests/temp_dir.h"

namespace bbsjoin {
namespace {

namespace fs = std::filesystem;

// Writes a few bytes of the new listing, then fails inside the step at `fail` (none: the fill
// succeeds), the way a failed read or write of a join does.
class FailingFill : public NewListingStep {
 public:
  explicit FailingFill(bool fail) : fail_(fail) {}
  platform::Error Fill(const NewListingFiles& files, build::ByteCount*) override {
    Check(files.new_listing.Write("A.ZIP  o", 8), site::kWriteNewListing, files.new_name);
    if (fail_) Check(platform::Error::Dos(platform::kReadFault), site::kReadListing, files.name);
    return platform::Error();
  }

 private:
  const bool fail_;
};

TEST(RunStateTest, AFailedStepLeavesNoPartialNewListingAndTheResetClosesItsFiles) {
  testing_support::TempDir dir("bbsjoin-run-state");
  ASSERT_FALSE(dir.path().empty());
  const fs::path old = fs::current_path();
  fs::current_path(dir.path());
  std::ofstream("FILES.BBS", std::ios::binary) << "A.ZIP  one\r\n";
  RunState& run = TheRunState();

  FailingFill failing(true);
  auto fail = [&] {
    run.replacing = true;  // as while the command processor runs: the next area's must not be
    MakeNewListing("FILES.BBS", {}, failing);
  };
  const std::optional<platform::StepFailure> failure = platform::RunGuarded(fail);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->error.code(), platform::kReadFault);
  EXPECT_FALSE(fs::exists("_FILES.BBS")) << "the partial new listing is removed";
  EXPECT_TRUE(run.listing.is_open()) << "the failed step left the listing open";
  run.Reset();
  EXPECT_FALSE(run.listing.is_open());
  EXPECT_FALSE(run.new_listing.is_open());
  EXPECT_FALSE(run.replacing);

  // A new listing made whole is not removed by a failure after it, and a survey of the listing
  // can take the same files next.
  FailingFill fine(false);
  auto make = [&] {
    MakeNewListing("FILES.BBS", {}, fine);
    Check(platform::Error::Dos(platform::kAccessDenied), site::kSearchListings, "files.*");
  };
  ASSERT_TRUE(platform::RunGuarded(make).has_value());
  run.Reset();
  EXPECT_EQ(fs::file_size("_FILES.BBS"), 8u);
  EXPECT_EQ(run.listing.OpenRead("FILES.BBS").code(), 0);
  EXPECT_EQ(run.listing.Close().code(), 0);
  fs::current_path(old);
}

}  // namespace
}  // namespace bbsjoin
