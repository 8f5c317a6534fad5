/*
 * Two concurrency tests. In the first, four threads create and destroy monitor indexes while the
 * main thread keeps calling reportAll and handleOne, and the index count must return to where it
 * started. In the second, four threads send numbered probe lines while the main thread sends five
 * rotation messages, and every line must then appear whole in the live log or in one of the five
 * archives.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/RecordingSink.h"
#include "support/TempDir.h"
#include "utility/FilelogService.h"
#include "utility/monitorIndex.h"

namespace {

// Indexes come and go on several threads while another reports: the
// registry must never be walked while it changes.
TEST(MonitorRegistryThreaded, IndexesComeAndGoWhileReporting) {
  CInstalledSink sink;
  // The count is taken before any thread starts, so the final check holds even if earlier tests
  // left indexes registered.
  int before = CMonitorIndex::getIndexCount();
  const int kThreads = 4;
  const int kRounds = 500;
  std::atomic<int> finished{0};
  std::vector<std::thread> makers;
  for (int t = 0; t < kThreads; t++) {
    makers.emplace_back([&] {
      for (int i = 0; i < kRounds; i++) {
        // Each index lives for one iteration, so it is registered and removed once per round: 4 ×
        // 500 = 2000 pairs racing the reporter.
        CIntMonitorIndex index("Churn", 1);
        index.setValue(i);
      }
      finished.fetch_add(1);
    });
  }
  time_t now = 1;
  // The reporter runs until all four makers have counted themselves finished, so reporting
  // overlaps the churn for its whole length; handleOne gets a rising time on each call.
  while (finished.load() < kThreads) {
    CMonitorIndex::reportAll();
    CMonitorIndex::handleOne(now++);
  }
  for (std::thread& thread : makers) thread.join();
  // An equal count means every index that was built was also removed.
  EXPECT_EQ(CMonitorIndex::getIndexCount(), before);
}

// Messages from several threads and rotations between them: every line
// lands whole in the current file or an archive.
TEST(FilelogServiceThreaded, LinesAndRotationsFromManyThreads) {
  CTempDir dir;
  ASSERT_TRUE(dir.Valid());
  char program[] = "prog";
  char* argv[] = {program, nullptr};
  std::unique_ptr<CFilelogService> service(CFilelogService::CreateInstance(1, argv, dir.Path("app.log").c_str()));
  ASSERT_NE(service, nullptr);
  const int kThreads = 4;
  const int kLines = 200;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; t++) {
    writers.emplace_back([&service, t] {
      // The numbers t * kLines + i differ across threads (thread 2 writes 400 to 599), so each of
      // the 800 lines can be looked for on its own.
      for (int i = 0; i < kLines; i++) service->SendProbeMessage("Line", t * kLines + i);
    });
  }
  // A null name with a text is, as the reads below expect, a rotation that archives the file under
  // the directory r0 to r4.
  for (int r = 0; r < 5; r++) service->SendProbeMessage(nullptr, ("r" + std::to_string(r)).c_str());
  for (std::thread& thread : writers) thread.join();
  // The service is destroyed before anything is read, so whatever it still held is in the files.
  service.reset();

  std::string all = ReadWholeFile(dir.Path("app.log"));
  for (int r = 0; r < 5; r++) all += ReadWholeFile(dir.Path("r" + std::to_string(r) + "/app.log"));
  for (int n = 0; n < kThreads * kLines; n++) {
    // The line is matched with its leading ": " and trailing newline, so a line that was cut or
    // merged with another would not match.
    std::string line = ": Line " + std::to_string(n) + "\n";
    ASSERT_NE(all.find(line), std::string::npos) << n;
  }
}

}  // namespace
