/*
 * Checks both comparisons on made-up identities and names, without touching a file. The lookup is
 * a lambda over a map, so these tests also go through the template overload that hides a callable
 * behind a plain function pointer.
 */
#include "area/change_check.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

namespace bbsjoin {
namespace {

TEST(ChangeCheckTest, NamesEveryListingThatIsNotWhatWasJoined) {
  const platform::FileIdentity base{1, 100, 4096, 1'700'000'000'000'000'000};
  // Copies `base` and alters one field, so that each case shows that this field alone is enough to
  // count as changed.
  auto with = [&](auto change) {
    platform::FileIdentity id = base;
    change(id);
    return id;
  };
  std::map<std::string, platform::FileIdentity> now = {
      {"SAME", base},
      {"GREW", with([](auto& id) { id.size += 40; })},
      {"TOUCHED", with([](auto& id) { id.modified_ns += 1; })},
      {"REPLACED", with([](auto& id) { id.index += 1; })},
      {"MOVED", with([](auto& id) { id.device += 1; })},
  };
  // Fails in two ways, for a name it may not read and for one that is gone; both must count as
  // changed.
  const auto identify = [&](const std::string& name, platform::FileIdentity* id) {
    if (name == "UNREADABLE") return platform::Error::FromErrno(EACCES);
    auto it = now.find(name);
    if (it == now.end()) return platform::Error::FromErrno(ENOENT);
    *id = it->second;
    return platform::Error();
  };
  // Not in alphabetical order, so the expected result proves that the order given is kept; SAME
  // stands twice and must be left out both times.
  const std::vector<JoinedListing> joined = {
      {"GREW", base},  {"SAME", base},     {"TOUCHED", base},    {"GONE", base},
      {"MOVED", base}, {"REPLACED", base}, {"UNREADABLE", base}, {"SAME", base},
  };
  EXPECT_EQ(
      ChangedListings(joined, identify),
      (std::vector<std::string>{"GREW", "TOUCHED", "GONE", "MOVED", "REPLACED", "UNREADABLE"}));
  EXPECT_TRUE(ChangedListings(std::span(joined).subspan(1, 1), identify).empty());
}

TEST(ChangeCheckTest, NamesListingsFoundNowThatWereNotJoined) {
  const platform::FileIdentity id{1, 100, 4096, 0};
  const std::vector<JoinedListing> joined = {{"FILES.BBS", id}, {"files.new", id}};
  // FILES.bbs differs from a joined name in letter case only.
  const std::vector<std::string> found = {"files.upl", "FILES.BBS", "FILES.bbs", "files.new",
                                          "files"};
  EXPECT_EQ(AppearedListings(joined, found),
            (std::vector<std::string>{"files.upl", "FILES.bbs", "files"}));
  EXPECT_TRUE(AppearedListings(joined, std::span(found).subspan(1, 1)).empty());
  EXPECT_TRUE(AppearedListings(joined, {}).empty());
}

}  // namespace
}  // namespace bbsjoin
