#pragma once
// Reading an image more than once: each later pass is measured against the
// first, and the image is trusted only when all of them agree.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// How the passes of one dump compared.
struct PassesAgreement {
  int passes = 1;  // whole reads compared
  std::optional<std::size_t> first_difference;  // empty: they agree
  std::size_t differing = 0;  // bytes where any pass differs from the first
};

// Measures the passes after the first against `first`, block by block as
// they arrive. A byte one pass lacks, or has beyond the first's end, differs.
class PassComparison {
 public:
  explicit PassComparison(const std::vector<unsigned char> &first) : first_(first) {}

  void start_pass() { at_ = 0; }
  void add(const unsigned char *block, int count);
  void end_pass();
  PassesAgreement agreement() const;

 private:
  void mark(std::size_t at);

  const std::vector<unsigned char> &first_;
  std::vector<bool> differs_;
  std::size_t at_ = 0;
  int passes_ = 1;
};

// "The reads differ from byte n on (m bytes differ): ..."; empty when they agree.
std::optional<std::string> passes_finding(const PassesAgreement &agreement);
