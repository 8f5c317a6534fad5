/*
 * Tests CNsSessionFactory's limit on user information and its name-server registration through a
 * minimal subclass. Each test builds the factory on a CSelectReactor that is never run, and calls
 * its methods directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "event/SelectReactor.h"
#include "nsprotocol/NsSessionFactory.h"
#include "support/CaptureLogger.h"

namespace {

// Overrides RegisterFront and CreateSession with no-ops, so only the base class's registration
// logic is exercised; Stop runs in the destructor before the base part is destroyed.
class CUserInfoFactory : public CNsSessionFactory {
 public:
  explicit CUserInfoFactory(CReactor* reactor) : CNsSessionFactory(reactor, 1) {}
  ~CUserInfoFactory() override { Stop(); }
  void RegisterFront(char*) override {}
  CSession* CreateSession(CChannel*, bool) override { return nullptr; }
};

// At most 64 bytes of user information; more is refused and the earlier
// bytes stay.
TEST(NsSessionFactory, UserInformationOfAtMost64Bytes) {
  CSelectReactor reactor;
  CUserInfoFactory factory(&reactor);
  std::string most(64, 'a');
  factory.RegisterLumoUserInfo(most.data(), 64);
  EXPECT_EQ(std::string(factory.GetUserInfo(), factory.GetUserInfoLength()), most);
  std::string more(65, 'b');
  CInstalledCaptureLogger logger;
  factory.RegisterLumoUserInfo(more.data(), 65);
  // -1 is refused with the same message as 65, and neither refusal changes the stored bytes.
  factory.RegisterLumoUserInfo(more.data(), -1);
  EXPECT_EQ(logger.All(),
            "User information of 65 bytes refused: at most 64\n"
            "User information of -1 bytes refused: at most 64\n");
  EXPECT_EQ(std::string(factory.GetUserInfo(), factory.GetUserInfoLength()), most);
  // A shorter registration replaces the earlier value whole, length included, not just its first
  // byte.
  factory.RegisterLumoUserInfo("x", 1);
  EXPECT_EQ(std::string(factory.GetUserInfo(), factory.GetUserInfoLength()), "x");
}

// Registering a name server turns name-server mode on.
TEST(NsSessionFactory, NameServerModeFromTheFirstRegistration) {
  CSelectReactor reactor;
  CUserInfoFactory factory(&reactor);
  EXPECT_FALSE(factory.IsNameServerMode());
  factory.RegisterNameServer("tcp://127.0.0.1:9");
  EXPECT_TRUE(factory.IsNameServerMode());
  // Registration adds a connecter to the name-server manager only; the front manager stays empty.
  EXPECT_EQ(factory.GetNameServerManager()->GetConnecterCount(), 1);
  EXPECT_EQ(factory.GetFrontManager()->GetConnecterCount(), 0);
}

}  // namespace
