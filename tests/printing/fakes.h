#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/printer_queries.h"
#include "platform/serial_port.h"
#include "platform/spooler.h"

namespace quorvane::testing {

// Answers each query kind with a fixed result and remembers what was asked.
class FakeQueries final : public platform::PrinterQueries {
 public:
  using Result = std::expected<platform::ProcessOutput, std::string>;

  void answer(platform::PrinterQueryKind kind, Result result) { answers_[kind] = std::move(result); }
  void printers(std::string standard_output) {
    answer(platform::PrinterQueryKind::SystemPrinters,
           platform::ProcessOutput{0, std::move(standard_output), {}});
  }
  void ports(std::string standard_output) {
    answer(platform::PrinterQueryKind::PairedSerialPorts,
           platform::ProcessOutput{0, std::move(standard_output), {}});
  }

  Result run(const platform::PrinterQuery& query) const override {
    asked.push_back(query);
    auto it = answers_.find(query.kind);
    if (it == answers_.end()) return platform::ProcessOutput{0, "", ""};
    return it->second;
  }

  mutable std::vector<platform::PrinterQuery> asked;

 private:
  std::map<platform::PrinterQueryKind, Result> answers_;
};

// What a fake serial line plays back and what it was given.
struct FakeLine {
  std::deque<std::uint8_t> input;
  // One entry per write call, in order: an error text, or nothing for a good write.
  std::deque<std::optional<std::string>> write_errors;
  std::optional<std::string> purge_error;
  std::vector<std::uint8_t> written;
  bool closed = false;
};

// A serial port on a FakeLine; a read that finds too little input times out.
class FakeSerialPort final : public platform::SerialPort {
 public:
  explicit FakeSerialPort(FakeLine& line) : line_(line) {}
  ~FakeSerialPort() override { line_.closed = true; }

  std::expected<void, std::string> write_all(std::span<const std::uint8_t> bytes) override {
    if (!line_.write_errors.empty()) {
      auto error = line_.write_errors.front();
      line_.write_errors.pop_front();
      if (error) return std::unexpected(*error);
    }
    line_.written.insert(line_.written.end(), bytes.begin(), bytes.end());
    return {};
  }
  std::expected<void, std::string> read_exact(std::span<std::uint8_t> bytes) override {
    if (line_.input.size() < bytes.size()) {
      line_.input.clear();
      return std::unexpected(std::string(platform::kSerialTimedOut));
    }
    std::copy_n(line_.input.begin(), bytes.size(), bytes.begin());
    line_.input.erase(line_.input.begin(),
                      line_.input.begin() + static_cast<std::ptrdiff_t>(bytes.size()));
    return {};
  }
  std::expected<void, std::string> purge_input() override {
    if (line_.purge_error) return std::unexpected(*line_.purge_error);
    return {};
  }

 private:
  FakeLine& line_;
};

// Opens FakeSerialPorts on one FakeLine, or fails every open.
class FakeSerialPorts final : public platform::SerialPorts {
 public:
  std::expected<std::unique_ptr<platform::SerialPort>, std::string> open(
      std::string_view port_name, const platform::SerialSettings& settings) const override {
    opened.emplace_back(port_name);
    last_settings = settings;
    if (open_error) return std::unexpected(*open_error);
    return std::unique_ptr<platform::SerialPort>(std::make_unique<FakeSerialPort>(line));
  }

  mutable FakeLine line;
  std::optional<std::string> open_error;
  mutable std::vector<std::string> opened;
  mutable platform::SerialSettings last_settings;
};

}  // namespace quorvane::testing
