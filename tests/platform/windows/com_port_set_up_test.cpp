/*
 * Tests two Windows port steps. open_within runs a blocking open under a time bound, cancelling it
 * and closing any handle that comes late. set_up_port drives four comm calls through a CommCalls
 * table, which FakeComm records and can make fail. spoiled_state gives a driver state with every
 * setting the set-up must undo. The tests check the state and time-outs written back, the order of
 * the calls, and that the first failing call stops the set-up with its error.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/windows/unique_handle.h"
#include "platform/windows/serial_port_windows.h"
#include "support/windows/slow_port_open.h"

namespace quorvane::platform {
namespace {

using std::chrono::milliseconds;
using testing::kHangGuard;
using testing::Pipe;
using testing::SlowDevice;
using testing::write_end_closed;

// The bound is small, and the open blocks until something ends it: only the cancel can.
TEST(BoundedPortOpen, AnOpenThatOutlastsItsBoundIsCancelledAndTimesOut) {
  SlowDevice device(false);
  // SlowDevice(false) gives an open that does not return by itself, so only the cancel after 200
  // ms can end it; returned and cancelled show it did not keep running.
  auto opened = open_within(L"\\\\.\\COM5", milliseconds(200), device.open());
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_TRUE(device.returned() && device.cancelled()) << "the open was left running";
  EXPECT_EQ(device.path(), L"\\\\.\\COM5");
}

// The caller has gone long before the open returns, and the handle that it then returns must not
// stay open.
TEST(BoundedPortOpen, AHandleThatComesAfterTheBoundIsClosed) {
  SlowDevice device(true);
  // release is called only after open_within has already reported its time-out, and the closed
  // write end shows the handle that came afterwards was closed.
  auto opened = open_within(L"\\\\.\\COM5", milliseconds(50), device.open());
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), static_cast<DWORD>(ERROR_TIMEOUT));
  device.release();
  EXPECT_TRUE(write_end_closed(device.opened_read_end())) << "the late handle was left open";
}

TEST(BoundedPortOpen, AnOpenWithinItsBoundGivesItsHandleOrItsError) {
  Pipe device;
  struct Row {
    const char* description;
    HANDLE returned;
    DWORD error;  // the open's last error
  };
  const Row rows[] = {
      {"opened", device.write_end, ERROR_SUCCESS},
      {"no such port", INVALID_HANDLE_VALUE, ERROR_FILE_NOT_FOUND},
      {"held by another opener", INVALID_HANDLE_VALUE, ERROR_ACCESS_DENIED},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.description);
    // The lambda stands in for the open: it sets the last error before returning, so open_within
    // reads that error the way it would after a real failing open.
    auto opened = open_within(L"\\\\.\\COM5", milliseconds(kHangGuard), [&row](const std::wstring&) {
      ::SetLastError(row.error);
      return row.returned;
    });
    if (row.returned == INVALID_HANDLE_VALUE) {
      ASSERT_FALSE(opened.has_value());
      EXPECT_EQ(opened.error(), row.error);
    } else {
      ASSERT_TRUE(opened.has_value()) << opened.error();
      EXPECT_EQ(opened->get(), row.returned);
      (void)opened->release();  // the pipe's own
    }
  }
}

// The comm calls of a port whose driver starts from `state`, each recorded by name.
struct FakeComm {
  explicit FakeComm(const DCB& start) : state(start) {}

  CommCalls calls() {
    // Each lambda logs its name through step and can be made to fail; clear_error reports a
    // pending frame error on every call.
    return CommCalls{
        .clear_error = [this](HANDLE, DWORD* errors, COMSTAT*) {
          *errors = CE_FRAME;
          // The logged name depends on fAbortOnError, so the log shows whether the error was
          // cleared before or after set_state turned abort-on-error off.
          return step(state.fAbortOnError ? "clear_error" : "clear_error_after_set");
        },
        .get_state = [this](HANDLE, DCB* dcb) {
          *dcb = state;
          return step("get_state");
        },
        .set_state = [this](HANDLE, DCB* dcb) {
          state = *dcb;
          return step("set_state");
        },
        .set_timeouts = [this](HANDLE, COMMTIMEOUTS* set) {
          timeouts = *set;
          return step("set_timeouts");
        },
    };
  }

  BOOL step(const std::string& name) {
    made.push_back(name);
    // Only the call named in failing fails, and it leaves ERROR_GEN_FAILURE as the last error.
    if (name != failing) return TRUE;
    ::SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }

  DCB state;
  COMMTIMEOUTS timeouts{};
  std::vector<std::string> made;
  std::string failing;
};

// A driver whose port was left in every mode that would spoil the exchange.
DCB spoiled_state(DWORD dtr_control) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  dcb.BaudRate = 9600;
  dcb.ByteSize = 7;
  dcb.Parity = EVENPARITY;
  dcb.StopBits = TWOSTOPBITS;
  dcb.fBinary = FALSE;
  dcb.fParity = TRUE;
  dcb.fOutxCtsFlow = TRUE;
  dcb.fOutxDsrFlow = TRUE;
  dcb.fDsrSensitivity = TRUE;
  dcb.fOutX = TRUE;
  dcb.fInX = TRUE;
  dcb.fErrorChar = TRUE;
  dcb.fNull = TRUE;
  dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
  dcb.fAbortOnError = TRUE;
  // DTR is taken from the caller, so the test can check that the set-up keeps it as it was.
  dcb.fDtrControl = dtr_control;
  return dcb;
}

TEST(ComPortSetUp, TheLineIsSetAndNoLineErrorStopsTheExchangeWhileDtrStaysAsItWas) {
  for (DWORD dtr : {DTR_CONTROL_DISABLE, DTR_CONTROL_ENABLE, DTR_CONTROL_HANDSHAKE}) {
    SCOPED_TRACE("DTR control " + std::to_string(dtr));
    FakeComm comm(spoiled_state(dtr));
    ASSERT_TRUE(set_up_port(nullptr, SerialSettings{115200, milliseconds(5000)}, comm.calls()).has_value());
    // The pending error goes before anything else is asked of the port, and again once
    // abort-on-error is off.
    EXPECT_EQ(comm.made, (std::vector<std::string>{"clear_error", "get_state", "set_state", "clear_error_after_set",
                                                   "set_timeouts"}));
    const DCB& set = comm.state;
    EXPECT_FALSE(set.fAbortOnError);
    EXPECT_EQ(set.fDtrControl, dtr);
    EXPECT_EQ(set.BaudRate, 115200U);
    EXPECT_EQ(set.ByteSize, 8);
    EXPECT_EQ(set.Parity, NOPARITY);
    EXPECT_EQ(set.StopBits, ONESTOPBIT);
    EXPECT_TRUE(set.fBinary);
    EXPECT_FALSE(set.fParity || set.fOutxCtsFlow || set.fOutxDsrFlow || set.fDsrSensitivity || set.fOutX ||
                 set.fInX || set.fErrorChar || set.fNull);
    // RTS is held on instead of being used for handshaking.
    EXPECT_EQ(set.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));

    const COMMTIMEOUTS& timeouts = comm.timeouts;
    // Both MAXDWORD values with a constant of 5000 make a read return as soon as any byte is
    // there, or after 5000 ms with nothing, under the COMMTIMEOUTS rules.
    EXPECT_EQ(timeouts.ReadIntervalTimeout, MAXDWORD);
    EXPECT_EQ(timeouts.ReadTotalTimeoutMultiplier, MAXDWORD);
    EXPECT_EQ(timeouts.ReadTotalTimeoutConstant, 5000U);
    // Writes get a flat 5000 ms bound that does not grow with their length.
    EXPECT_EQ(timeouts.WriteTotalTimeoutMultiplier, 0U);
    EXPECT_EQ(timeouts.WriteTotalTimeoutConstant, 5000U);
  }
}

TEST(ComPortSetUp, TheFirstCallThatFailsEndsTheSetUpWithItsError) {
  const std::vector<std::string> all = {"clear_error", "get_state", "set_state", "clear_error_after_set",
                                        "set_timeouts"};
  for (std::size_t failing = 0; failing < all.size(); ++failing) {
    SCOPED_TRACE(all[failing]);
    FakeComm comm(spoiled_state(DTR_CONTROL_ENABLE));
    comm.failing = all[failing];
    auto set_up = set_up_port(nullptr, SerialSettings{}, comm.calls());
    ASSERT_FALSE(set_up.has_value());
    EXPECT_EQ(set_up.error(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    // The log stops at the failing call: if set_state, at index 2, fails, the log holds exactly
    // clear_error, get_state and set_state.
    EXPECT_EQ(comm.made, std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(failing) + 1));
  }
}

}  // namespace
}  // namespace quorvane::platform
