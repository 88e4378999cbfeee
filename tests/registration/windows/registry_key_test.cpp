#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/browser_registry.h"
#include "platform/own_process.h"
#include "registration/build_settings.h"
#include "registration/host_registration.h"
#include "support/chrome_host_key.h"
#include "support/current_folder.h"
#include "support/temp_dir.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// The registration code with the system's reg.exe, under a key and a LOCALAPPDATA of the test's
// own: nothing of the user's is touched, so it runs beside any other test.
TEST(RegistrationUnderAKeyOfItsOwn, RegisterPointsTheKeyAtTheManifestAndUnregisterDeletesBoth) {
  testing::TempHome home;
  testing::TestRegistryKey key;
  const auto tool = platform::system_registry_tool();
  const RegistrationPlatform registration{platform::own_executable_path, key.host_key(), *tool,
                                          built_extension_id_list()};

  ASSERT_EQ(register_host(registration), (std::expected<void, std::string>{}));
  const auto manifest = manifest_path();
  ASSERT_TRUE(manifest);
  EXPECT_EQ(*manifest, home.local_app_data() / "Quorvane" / "com.quorvane.host.json");
  EXPECT_TRUE(fs::is_regular_file(*manifest));
  const auto value = testing::registry_key_value(key.host_key());
  ASSERT_TRUE(value) << "no key after registration";
  EXPECT_NE(value->find("REG_SZ"), std::string::npos) << *value;
  EXPECT_NE(value->find(manifest->string()), std::string::npos) << *value;

  ASSERT_EQ(unregister_host(registration), (std::expected<void, std::string>{}));
  EXPECT_FALSE(testing::registry_key_value(key.host_key())) << "the key survived unregistration";
  EXPECT_FALSE(fs::exists(*manifest));
}

// Only an absolute LOCALAPPDATA names the manifest's folder: a relative one would put the manifest,
// and the path given to the browser, wherever the program was started.
TEST(RegistrationUnderAKeyOfItsOwn, ALocalAppDataThatIsNotAbsoluteIsUnavailable) {
  testing::TempHome home;
  testing::TestRegistryKey key;
  const auto tool = platform::system_registry_tool();
  const RegistrationPlatform registration{platform::own_executable_path, key.host_key(), *tool,
                                          built_extension_id_list()};
  const testing::CurrentFolderScope here(home.home());
  for (const char* value :
       {"AppData\\Local", ".", "\\Users\\seller\\AppData\\Local", "C:AppData"}) {
    SCOPED_TRACE(value);
    const testing::EnvScope local("LOCALAPPDATA", value);
    const auto manifest = manifest_path();
    ASSERT_FALSE(manifest) << manifest->string();
    EXPECT_EQ(manifest.error(), "Local app data unavailable");
    EXPECT_EQ(register_host(registration),
              (std::expected<void, std::string>(std::unexpect, "Local app data unavailable")));
    EXPECT_FALSE(testing::registry_key_value(key.host_key())) << "registered all the same";
  }
  EXPECT_TRUE(fs::is_empty(home.home())) << "something was written under the current folder";
}

}  // namespace
}  // namespace quorvane
