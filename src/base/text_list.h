#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <ranges>
#include <string>
#include <string_view>

namespace quorvane {

// A list of texts kept in one buffer, each entry as its length (seven bits a byte, low bits
// first, the high bit set on every byte but the last) followed by its bytes. A long list of
// short texts costs about what its texts cost, where a vector of strings costs 32 bytes an entry
// before the growth of the vector. Entries are read in order, as views into the buffer; a change
// to the list invalidates them.
class TextList {
 public:
  class const_iterator {
   public:
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using reference = std::string_view;
    using iterator_category = std::forward_iterator_tag;

    const_iterator() = default;
    std::string_view operator*() const;
    const_iterator& operator++();
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator&) const = default;

   private:
    friend class TextList;
    explicit const_iterator(const char* at) : at_(at) {}
    const char* at_ = nullptr;
  };
  using iterator = const_iterator;
  using value_type = std::string_view;
  using size_type = std::size_t;

  TextList() = default;
  TextList(std::initializer_list<std::string_view> texts) {
    for (std::string_view text : texts) push_back(text);
  }
  // Any range of texts, such as a vector of strings.
  template <std::ranges::input_range Texts>
    requires(!std::same_as<std::remove_cvref_t<Texts>, TextList> &&
             std::convertible_to<std::ranges::range_reference_t<Texts>, std::string_view>)
  TextList(const Texts& texts) {  // NOLINT(google-explicit-constructor): a list is a list
    for (std::string_view text : texts) push_back(text);
  }

  void push_back(std::string_view text);
  void clear() {
    bytes_.clear();
    count_ = 0;
  }

  [[nodiscard]] std::size_t size() const { return count_; }
  [[nodiscard]] bool empty() const { return count_ == 0; }
  [[nodiscard]] const_iterator begin() const { return const_iterator(bytes_.data()); }
  [[nodiscard]] const_iterator end() const { return const_iterator(bytes_.data() + bytes_.size()); }

  // The encoding is canonical: equal buffers hold equal entries.
  bool operator==(const TextList&) const = default;

  template <std::ranges::input_range Texts>
    requires(!std::same_as<std::remove_cvref_t<Texts>, TextList> &&
             std::convertible_to<std::ranges::range_reference_t<Texts>, std::string_view>)
  friend bool operator==(const TextList& list, const Texts& texts) {
    auto entry = list.begin();
    for (std::string_view text : texts) {
      if (entry == list.end() || *entry != text) return false;
      ++entry;
    }
    return entry == list.end();
  }

 private:
  std::string bytes_;
  std::size_t count_ = 0;
};

}  // namespace quorvane
