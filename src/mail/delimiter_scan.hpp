// Finds the delimiters of nested multipart bodies in one forward pass over
// the outermost body. A delimiter is a plain substring ("--" and the
// boundary) that may start anywhere, and a level's delimiter counts only when
// it ends before the body holding that level ends, that is before the next
// delimiter of an enclosing level. Searching each level's delimiter on its
// own rereads everything nested inside it, which costs the square of the
// depth; here every open delimiter is matched at once through a trie, and
// what each level is known to hold is kept so that no stretch is read again.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pendrel::mail {

// The trie's edges, (node, byte) -> child, in one open-addressed table:
// a deep nesting adds many edges, and a node per edge would cost an
// allocation and a cache miss each. Each edge also tells the deepest level
// whose delimiter ends at its child, so that a walk down the trie reads
// nothing but this table.
class EdgeTable {
 public:
  static constexpr uint32_t none = UINT32_MAX;
  struct Edge {
    uint32_t child;
    uint32_t deepest_end;  // a level, or none
  };
  // The edge under key, or nullptr.
  const Edge* find(uint64_t key) const;
  Edge* find(uint64_t key) {
    return const_cast<Edge*>(static_cast<const EdgeTable*>(this)->find(key));
  }
  // The edge under key, added to child `value` (with no level ending there)
  // when missing; `added` tells which. Valid until the next change.
  Edge& find_or_add(uint64_t key, uint32_t value, bool& added);
  void erase(uint64_t key);

 private:
  static constexpr uint64_t empty = UINT64_MAX;
  // Key and edge side by side: a lookup touches one cache line.
  struct Slot {
    uint64_t key;
    Edge edge;
  };
  size_t slot(uint64_t key) const { return (key * 0x9E3779B97F4A7C15ULL) >> shift_; }
  void grow();
  std::vector<Slot> slots_;
  size_t used_ = 0;
  unsigned shift_ = 64;
};

// A stack in blocks that double in size: growing never copies what it holds,
// so a deep nesting touches each entry's memory once, while a message of a
// few parts costs a few hundred bytes rather than blocks sized for the
// deepest nesting (which the heap would hand back to the system after each
// message, to be faulted in again for the next). Entries are not zeroed on
// allocation: each one is written by push_back before it is read.
template <class T>
class BlockStack {
 public:
  size_t size() const { return size_; }
  T& operator[](size_t i) { return at(i); }
  const T& operator[](size_t i) const { return const_cast<BlockStack*>(this)->at(i); }
  T& back() { return (*this)[size_ - 1]; }
  void push_back(const T& value) {
    if (size_ == capacity_) {
      // Block 0 holds `first` entries and block b the next first << (b - 1):
      // each new block doubles the capacity.
      const size_t n = capacity_ ? capacity_ : first;
      blocks_.push_back(std::make_unique_for_overwrite<T[]>(n));
      capacity_ += n;
    }
    (*this)[size_++] = value;
  }
  void pop_back() { --size_; }

 private:
  static constexpr unsigned first_shift = 4;
  static constexpr size_t first = size_t{1} << first_shift;
  T& at(size_t i) {
    if (i < first) return blocks_[0][i];
    // i lies in the block that starts at its highest set bit.
    const unsigned top = static_cast<unsigned>(std::bit_width(i)) - 1;
    return blocks_[top - first_shift + 1][i - (size_t{1} << top)];
  }
  std::vector<std::unique_ptr<T[]>> blocks_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

class DelimiterScan {
 public:
  // A delimiter of `level` that counts, starting at `pos`; level == npos
  // means none up to the limit asked for.
  struct Hit {
    size_t pos = std::string_view::npos;
    size_t level = std::string_view::npos;
    explicit operator bool() const { return level != std::string_view::npos; }
  };

  explicit DelimiterScan(std::string_view text);

  // Opens a level one deeper than the deepest open one; its delimiter, "--"
  // and the non-empty `boundary`, is looked for from `start` on.
  void open(std::string_view boundary, size_t start);
  // Closes the deepest level.
  void close();
  size_t depth() const { return levels_.size(); }
  // Where the level's next delimiter search starts: its body start, or just
  // past its last delimiter.
  size_t search_start(size_t level) const { return levels_[level].from; }

  // The first counting delimiter of any level up to `level` that starts
  // before `limit`, searching from where that level's search stands.
  Hit first(size_t level, size_t limit);
  // Moves the hit's level (the deepest open one) past its delimiter.
  void consume(const Hit& hit);

 private:
  static constexpr uint32_t no_level = EdgeTable::none;
  struct Level {
    size_t path;  // where its boundary starts in `boundaries_`
    size_t from;
    uint32_t node;
    uint32_t same_end;  // the next shallower level whose delimiter ends at node
    // No open level's delimiter ends above node. While the level is the
    // deepest one, which levels start at a candidate is then mostly answered
    // by comparing the text with its boundary, without walking the trie,
    // whose far edges are seldom in the cache.
    bool prefix_free;
  };
  // Plain data, so that a block of them is allocated without zeroing.
  struct Node {
    uint32_t parent;
    uint32_t children;
    unsigned char byte;  // on the edge from the parent
  };
  // Levels (previous segment's top, top] have no counting delimiter starting
  // in [their search start, clean); when hit is a level, that level's
  // delimiter counts at clean. Segments run from the outermost level down,
  // with clean never rising with depth.
  struct Segment {
    size_t top;
    size_t clean;
    size_t hit = std::string_view::npos;
  };
  struct Frame {
    size_t level, limit;
    bool at_candidate = false;
    size_t pos = 0;
    std::vector<size_t> raw;
    size_t next_raw = 0;
  };

  // The child of `node` under `byte`, added when missing.
  EdgeTable::Edge& child(uint32_t node, unsigned char byte);
  // The edge into `node`, below the nodes of "--".
  EdgeTable::Edge& edge_to(uint32_t node);
  size_t segment_of(size_t level) const;
  size_t first_level(size_t segment) const { return segment ? segs_[segment - 1].top + 1 : 0; }
  size_t split_after(size_t level);
  size_t merge_up(size_t segment);
  // The levels in [lo, hi] whose delimiter starts at pos, as far as the trie
  // and the search starts tell.
  void matches_at(size_t pos, size_t lo, size_t hi, std::vector<size_t>& out);
  // Adds to `matched_` every level whose delimiter starts at pos and ends
  // below `node`, the node the text before i has reached.
  void walk_matches(size_t pos, uint32_t node, size_t i);

  std::string_view text_;
  // The length of a level's delimiter, "--" and its boundary.
  size_t length(size_t level) const {
    const size_t end = level + 1 < levels_.size() ? levels_[level + 1].path : boundaries_.size();
    return end - levels_[level].path + 2;
  }

  BlockStack<Level> levels_;
  BlockStack<Node> nodes_;
  // The open levels' boundaries one after the other: a boundary sharing its
  // start with the one opened before it (as the boundaries nested by one
  // program mostly do) takes that part of its path in the trie from there.
  std::string boundaries_;
  EdgeTable edges_;
  uint32_t dash_dash_ = 0;  // the node of "--", shared by every delimiter and kept
  std::vector<Segment> segs_;
  std::vector<Frame> frames_;  // kept between searches to spare allocations
  // The levels whose delimiter counts at `matched_at_` as far as the trie and
  // the search starts tell, ascending: a candidate is read once per search,
  // though the check one level up looks at it again.
  size_t matched_at_ = std::string_view::npos;
  std::vector<size_t> matched_;
};

}  // namespace pendrel::mail
