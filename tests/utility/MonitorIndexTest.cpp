/*
 * Covers the monitor indexes, each reporting name and value pairs to a sink, together with the
 * process-wide registry of periodic indexes and the timetable that handleOne drives. It also
 * covers the event monitor, with its level filter and its level-7 rotation requests, init reading
 * a configuration into the log level and the Use*Log switches, and showVersion. CRecordingSink
 * collects what is reported to it directly. CInstalledSink receives what goes through the
 * process-wide probe logger, which is how handleOne, reportAll and stdEventMonitor deliver their
 * output.
 */
#include "utility/monitorIndex.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "support/RecordingSink.h"

namespace {

using ::testing::ElementsAre;

TEST(MonitorIndex, EachIndexReportsItsLines) {
  CRecordingSink sink;

  CIntMonitorIndex count("Count", 10);
  count.setValue(7);
  // A bool is reported as "1" or "0".
  CBoolMonitorIndex active("Active", 10, true);
  // Floats print with six decimals: 1.5 gives "1.500000".
  CFloatMonitorIndex rate("Rate", 10);
  rate.setValue(1.5);
  CStringMonitorIndex text("Text", "hello", 10);
  CStringBufferMonitorIndex buffer("Buffer", 10);
  ASSERT_TRUE(buffer.setValue("copied"));
  // The three slots are numbered 1 to 3, so 0 and 4 are refused; each set slot is reported as
  // "Slot.<n>", and slot 2, never set, not at all.
  CStringBufferArrayMonitorIndex array("Slot", 3, 10);
  ASSERT_TRUE(array.setValue(1, "one"));
  ASSERT_TRUE(array.setValue(3, "three"));
  EXPECT_FALSE(array.setValue(0, "x"));
  EXPECT_FALSE(array.setValue(4, "x"));
  int watched = 30;
  // A base of 0 reports the watched value itself.
  CIntPtrMonitorIndex plain("Plain", &watched, 0, 10);
  // A nonzero base turns the watched value into a share: 30 of 120 gives "25.00%".
  CIntPtrMonitorIndex share("Share", &watched, 120, 10);
  // Reports the value and then a second line, "MemoryUsage", for its share of 4: 2 of 4 gives
  // "50.00%".
  CIntUsageMonitorIndex usage("Memory", 4, 10);
  usage.setValue(2);

  for (IMonitorIndex* index : std::vector<IMonitorIndex*>{&count, &active, &rate, &text, &buffer, &array, &plain,
                                                          &share, &usage}) {
    index->report(&sink);
  }
  EXPECT_THAT(sink.Messages(),
              ElementsAre(Message("Count", "7"), Message("Active", "1"), Message("Rate", "1.500000"),
                          Message("Text", "hello"), Message("Buffer", "copied"), Message("Slot.1", "one"),
                          Message("Slot.3", "three"), Message("Plain", "30"), Message("Share", "25.00%"),
                          Message("Memory", "2"), Message("MemoryUsage", "50.00%")));
}

// Each report gives what was added since the previous report and then the running total: 3 and 3,
// then 2 and 5, then 0 and 5.
TEST(MonitorIndex, TotalIndexStartsEachPeriodAtZero) {
  CRecordingSink sink;
  CIntTotalMonitorIndex sent("Sent", 10);
  sent.incValue(3);
  sent.report(&sink);
  sent.incValue(2);
  sent.report(&sink);
  sent.report(&sink);
  EXPECT_THAT(sink.Messages(), ElementsAre(Message("Sent", "3"), Message("SentTotal", "3"), Message("Sent", "2"),
                                           Message("SentTotal", "5"), Message("Sent", "0"), Message("SentTotal", "5")));
}

TEST(MonitorIndex, PerIntPtrIndexReportsOnlyGrowth) {
  CRecordingSink sink;
  int watched = 10;
  // The value at construction, 10, is the first baseline, so the first growth is 0.
  CPerIntPtrMonitorIndex packets("Packets", &watched, 10);
  for (int value : {10, 15, 12}) {
    watched = value;
    packets.report(&sink);
  }
  // 10 to 15 grows by 5; the fall from 15 to 12 is reported as 0, never as a negative number.
  EXPECT_THAT(sink.MessagesFor("Increase"), ElementsAre(Message("IncreasePackets", "0"), Message("IncreasePackets", "5"),
                                                        Message("IncreasePackets", "0")));
  // "Tatal" is the spelling the index uses for its name.
  EXPECT_THAT(sink.MessagesFor("Tatal"), ElementsAre(Message("TatalPackets", "10"), Message("TatalPackets", "15"),
                                                     Message("TatalPackets", "12")));
}

TEST(MonitorIndex, BufferIndexesRefuseTextsThatDoNotFit) {
  CRecordingSink sink;
  CStringBufferMonitorIndex buffer("Buffer", 10);
  ASSERT_TRUE(buffer.setValue("kept"));
  // kBufferSize counts the terminator: a text of that many characters is refused, one shorter is
  // kept, and a refused text leaves the previous value in place.
  std::string tooLong(CStringBufferMonitorIndex::kBufferSize, 'x');
  EXPECT_FALSE(buffer.setValue(tooLong.c_str()));
  EXPECT_TRUE(buffer.setValue(tooLong.substr(1).c_str()));
  EXPECT_FALSE(buffer.setValue((tooLong + "y").c_str()));
  buffer.report(&sink);
  EXPECT_THAT(sink.Messages(), ElementsAre(Message("Buffer", tooLong.substr(1))));
}

TEST(MonitorIndex, NextReportTime) {
  struct {
    int frequency;
    time_t now;
    time_t next;
  } cases[] = {{20, 1000, 1020}, {20, 1019, 1020}, {20, 1020, 1040}, {60, 1000, 1020},
               {61, 1000, 1061}, {3600, 1000, 4600}, {1, 1000, 1001}};
  // Frequencies 1, 20 and 60 land on the next multiple strictly after now (1020 at 1020 gives
  // 1040); 61 and 3600 are simply added to now (1000 + 61 = 1061).
  for (const auto& c : cases) {
    EXPECT_EQ(CMonitorIndex::nextReportTime(c.frequency, c.now), c.next) << c.frequency << " at " << c.now;
  }
}

TEST(MonitorIndex, RegistrationFollowsTheIndexLifetime) {
  // Periodic indexes join the registry in their constructor and leave it in their destructor.
  int before = CMonitorIndex::getIndexCount();
  {
    CIntMonitorIndex registered("Registered", 5);
    CEventMonitor events;  // not periodic: never registered
    EXPECT_EQ(CMonitorIndex::getIndexCount(), before + 1);
  }
  EXPECT_EQ(CMonitorIndex::getIndexCount(), before);
}

TEST(MonitorIndex, HandleOneReportsDueIndexesOnTheirTimetable) {
  CInstalledSink sink;
  CIntMonitorIndex fast("TimetableFast", 20);
  CIntMonitorIndex slow("TimetableSlow", 3600);
  fast.setValue(1);
  slow.setValue(2);

  // A new index's next time is 0, so both are due; after reporting, each gets nextReportTime from
  // now, and the minimum over all of them is 1020.
  CMonitorIndex::handleOne(1000);  // both new, so both due
  EXPECT_THAT(sink.MessagesFor("Timetable"), ElementsAre(Message("TimetableFast", "1"), Message("TimetableSlow", "2")));
  EXPECT_EQ(fast.getNextTime(), 1020);
  EXPECT_EQ(slow.getNextTime(), 4600);
  EXPECT_EQ(CMonitorIndex::getMinNextTime(), 1020);

  sink.Clear();
  // 1019 is before fast's next time of 1020, so nothing is due.
  CMonitorIndex::handleOne(1019);
  EXPECT_TRUE(sink.MessagesFor("Timetable").empty());
  CMonitorIndex::handleOne(1020);
  EXPECT_THAT(sink.MessagesFor("Timetable"), ElementsAre(Message("TimetableFast", "1")));

  // With a check frequency of 3 only every third call looks at the clock.
  sink.Clear();
  CMonitorIndex::setHandleCountCheckFrequncy(3);
  // Of the four calls only some read the clock; two reports come out even though fast is due at
  // each of the four times.
  for (time_t now : {1040, 1060, 1080, 1100}) CMonitorIndex::handleOne(now);
  EXPECT_THAT(sink.MessagesFor("Timetable"), ElementsAre(Message("TimetableFast", "1"), Message("TimetableFast", "1")));
  CMonitorIndex::setHandleCountCheckFrequncy(1);
  for (int i = 0; i < 3; i++) CMonitorIndex::handleOne(0);
}

TEST(MonitorIndex, NothingReportsWithoutASink) {
  CInstalledSink installed;
  CMonitorIndex::setProbeLogger(nullptr);
  CIntMonitorIndex index("Unsent", 1);
  // Without a logger nothing is reported and the timetable is not advanced, so the index is still
  // due at 0.
  CMonitorIndex::handleOne(5000);
  CMonitorIndex::reportAll();
  stdEventMonitor.report(2, "EnvError", "x");
  stdEventMonitor.report(7, "", "20160812");
  EXPECT_TRUE(installed.Messages().empty());
  // The timetable did not move either: the index is still due.
  EXPECT_EQ(index.getNextTime(), 0);
}

TEST(EventMonitor, LevelFilterAndRotation) {
  // Passes events of level 2 and below; the level-3 event is dropped, yet the level-7 one still
  // goes through as a rotation whose name is its text.
  CInstalledSink sink(2);
  stdEventMonitor.report(3, "EnvError", "dropped %d", 3);
  stdEventMonitor.report(2, "EnvError", "x");
  stdEventMonitor.report(7, "Any", "%s", "20160812");
  stdEventMonitor.report(0, "Connect", "Session 0x%08x", 0x10u);
  // An event reads as its name, its level and its formatted text, separated by spaces.
  EXPECT_THAT(sink.Messages(), ElementsAre(Message("event", "EnvError 2 x"), Rotation("20160812"),
                                           Message("event", "Connect 0 Session 0x00000010")));
}

TEST(EventMonitor, LongTextsAreCutButLongRotationsDropped) {
  CInstalledSink sink;
  std::string longText(5000, 'a');
  stdEventMonitor.report(1, "T", "%s", longText.c_str());
  stdEventMonitor.report(7, "T", "%s", longText.c_str());
  auto messages = sink.Messages();
  ASSERT_EQ(messages.size(), 1u);
  // The event text is cut to 4095 characters, prefix included, while a rotation name that long is
  // dropped whole rather than cut.
  EXPECT_EQ(messages[0].value.size(), 4095u);
  EXPECT_EQ(messages[0].value.compare(0, 4, "T 1 "), 0);
}

TEST(EventMonitor, WordsFillInTheMonitorsOwn) {
  CInstalledSink sink;
  // The monitor keeps three words; a report with fewer arguments replaces the leading words and
  // keeps the rest.
  CEventMonitor monitor("a", "b", "c");
  monitor.report("x");
  monitor.report("f", "x");
  monitor.report("f", "s", "t", "x");
  stdEventMonitor.report("y");
  // stdEventMonitor's own words are empty, which leaves three separating spaces before the text.
  EXPECT_THAT(sink.Messages(), ElementsAre(Message("event", "a b c x"), Message("event", "f b c x"),
                                           Message("event", "f s t x"), Message("event", "   y")));
}

TEST(MonitorInit, LogLevelSetsTheSwitches) {
  struct {
    std::vector<std::pair<std::string, std::string>> config;
    int level;
    bool all;           // every switch
    bool exceptions;    // UseNetExceptionLog and UseBizExceptionLog
    bool most;          // the other eight but NetPackage and NetCompress
  } cases[] = {
      {{{"LogLevel", "debug"}}, 6, true, true, true},
      {{{"LogLevel", "9"}}, 6, true, true, true},
      {{{"LogLevel", "bogus"}}, 6, true, true, true},
      {{{"LogLevel", "info"}}, 5, false, true, true},
      {{{"LogLevel", "3x"}}, 3, false, true, false},
      {{{"LogLevel", "critical"}}, 2, false, true, false},
      {{{"LogLevel", "1"}}, 1, false, false, false},
      {{{"LogLevel", "none"}}, 0, false, false, false},
      {{{"LogLevel", "-1"}}, 0, false, false, false},
  };
  // Named and numeric levels agree; "9" and "bogus" give 6, "3x" reads its leading digit and "-1"
  // gives 0. Level 6 turns every switch on, 5 all but NetPackage and NetCompress, 2 and 3 only the
  // two exception switches, and 1 and 0 none.
  for (const auto& c : cases) {
    CInstalledSink restore;
    CListConfig config(c.config);
    CMonitorIndex::init(nullptr, &config);
    SCOPED_TRACE(c.config[0].second);
    EXPECT_EQ(CMonitorIndex::getLogLevel(), c.level);
    EXPECT_EQ(UseNetPackageLog, c.all);
    EXPECT_EQ(UseNetCompressLog, c.all);
    EXPECT_EQ(UseNetExceptionLog, c.exceptions);
    EXPECT_EQ(UseBizExceptionLog, c.exceptions);
    for (bool flag : {UseProcessLog, UseNetIOLog, UseNetConnectLog, UseNetStatusLog, UseBizOperationLog,
                      UseBizStatusLog}) {
      EXPECT_EQ(flag, c.most);
    }
  }
}

TEST(MonitorInit, SwitchKeysOverrideTheLevel) {
  CInstalledSink restore;
  // The explicit keys after LogLevel win: "no" clears UseNetIOLog and "yes" sets UseNetPackageLog
  // even at info; "maybe" leaves UseBizStatusLog on, which info had set already.
  CListConfig config({{"LogLevel", "info"}, {"UseNetIOLog", "no"}, {"UseNetPackageLog", "yes"},
                      {"UseBizStatusLog", "maybe"}});
  CMonitorIndex::init(nullptr, &config);
  EXPECT_FALSE(UseNetIOLog);
  EXPECT_TRUE(UseNetPackageLog);
  EXPECT_TRUE(UseBizStatusLog);
  EXPECT_FALSE(UseNetCompressLog);
}

TEST(MonitorInit, EmptyLevelKeepsTheSwitchesAndInstallsTheSink) {
  CInstalledSink restore(0);
  UseNetIOLog = false;
  CRecordingSink sink;
  CListConfig config({});
  // With no LogLevel key the level is 6 but the switches keep their values; the sink passed in
  // becomes the probe logger.
  CMonitorIndex::init(&sink, &config);
  EXPECT_EQ(CMonitorIndex::getLogLevel(), 6);
  EXPECT_FALSE(UseNetIOLog);
  EXPECT_TRUE(UseNetConnectLog);
  EXPECT_EQ(CMonitorIndex::getProbeLogger(), &sink);
  CMonitorIndex::reportAll();
  // init also registers an "IsActive" index, which reports 1.
  EXPECT_THAT(sink.MessagesFor("IsActive"), ElementsAre(Message("IsActive", "1")));
}

TEST(MonitorVersion, DashVPrintsTheVersionAndExits) {
  char program[] = "prog";
  char flag[] = "-v";
  char* argv[] = {program, flag, nullptr};
  // Standard output goes to standard error, which the death test reads.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        showVersion(2, argv);
      },
      ::testing::ExitedWithCode(0), "^prog version: 20160812\\.13:00:00\n$");
}

// With any argument beyond "-v" nothing is printed and nothing exits; a "Version" index is
// registered instead.
TEST(MonitorVersion, OtherArgumentsRegisterTheVersionIndex) {
  CInstalledSink sink;
  char program[] = "prog";
  char flag[] = "-v";
  char other[] = "x";
  char* argv[] = {program, flag, other, nullptr};
  int before = CMonitorIndex::getIndexCount();
  showVersion(3, argv);
  EXPECT_EQ(CMonitorIndex::getIndexCount(), before + 1);
  CMonitorIndex::reportAll();
  EXPECT_THAT(sink.MessagesFor("Version"), ElementsAre(Message("Version", "20160812.13:00:00")));
}

}  // namespace
