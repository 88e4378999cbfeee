# The Windows build's tests run under Wine, in a prefix of this build folder that scripts/test.sh
# makes afresh. Test discovery waits for ctest, where a running wine server makes it cheap.
find_program(QUORVANE_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(QUORVANE_WINE NAMES wine64 wine REQUIRED)
set(QUORVANE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(QUORVANE_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run.sh)
file(WRITE ${QUORVANE_WINE_RUN} "#!/bin/sh
# Runs a Windows program of this build under Wine.
export WINEPREFIX='${QUORVANE_WINE_PREFIX}' WINEDEBUG=-all WINEDLLOVERRIDES='winemenubuilder.exe=d;mscoree=d;mshtml=d'
exec '${QUORVANE_WINE}' \"$@\"
")
file(CHMOD ${QUORVANE_WINE_RUN} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVANE_WINE_RUN})
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
