#include "mail/delimiter_scan.hpp"

#include <algorithm>

namespace pendrel::mail {
namespace {

constexpr size_t npos = std::string_view::npos;

uint64_t edge_key(uint32_t node, unsigned char byte) { return (uint64_t{node} << 8) | byte; }

}  // namespace

const EdgeTable::Edge* EdgeTable::find(uint64_t key) const {
  if (used_ == 0) return nullptr;
  const size_t mask = slots_.size() - 1;
  for (size_t i = slot(key);; i = (i + 1) & mask) {
    if (slots_[i].key == key) return &slots_[i].edge;
    if (slots_[i].key == empty) return nullptr;
  }
}

EdgeTable::Edge& EdgeTable::find_or_add(uint64_t key, uint32_t value, bool& added) {
  if ((used_ + 1) * 2 > slots_.size()) grow();
  const size_t mask = slots_.size() - 1;
  size_t i = slot(key);
  for (; slots_[i].key != empty; i = (i + 1) & mask) {
    if (slots_[i].key == key) {
      added = false;
      return slots_[i].edge;
    }
  }
  slots_[i] = {key, {value, none}};
  ++used_;
  added = true;
  return slots_[i].edge;
}

void EdgeTable::erase(uint64_t key) {
  const size_t mask = slots_.size() - 1;
  size_t i = slot(key);
  while (slots_[i].key != key) {
    if (slots_[i].key == empty) return;
    i = (i + 1) & mask;
  }
  // Backward-shift deletion keeps every probe run unbroken.
  for (size_t j = (i + 1) & mask; slots_[j].key != empty; j = (j + 1) & mask) {
    const size_t home = slot(slots_[j].key);
    if (((j - home) & mask) >= ((j - i) & mask)) {
      slots_[i] = slots_[j];
      i = j;
    }
  }
  slots_[i].key = empty;
  --used_;
}

void EdgeTable::grow() {
  std::vector<Slot> old = std::move(slots_);
  const size_t size = old.empty() ? 64 : old.size() * 2;
  slots_.assign(size, Slot{empty, {0, none}});
  shift_ = 64 - static_cast<unsigned>(__builtin_ctzll(size));
  used_ = 0;
  const size_t mask = size - 1;
  for (const Slot& s : old) {
    if (s.key == empty) continue;
    size_t i = slot(s.key);
    while (slots_[i].key != empty) i = (i + 1) & mask;
    slots_[i] = s;
    ++used_;
  }
}

DelimiterScan::DelimiterScan(std::string_view text) : text_(text) {
  nodes_.push_back({});
  dash_dash_ = child(child(0, '-').child, '-').child;
}

EdgeTable::Edge& DelimiterScan::child(uint32_t node, unsigned char byte) {
  bool added;
  EdgeTable::Edge& edge =
      edges_.find_or_add(edge_key(node, byte), static_cast<uint32_t>(nodes_.size()), added);
  if (added) {
    nodes_[node].children++;
    nodes_.push_back({node, 0, byte});
  }
  return edge;
}

EdgeTable::Edge& DelimiterScan::edge_to(uint32_t node) {
  return *edges_.find(edge_key(nodes_[node].parent, nodes_[node].byte));
}

void DelimiterScan::open(std::string_view boundary, size_t start) {
  const size_t level = levels_.size();
  const size_t path = boundaries_.size();
  uint32_t node = dash_dash_;
  size_t shared = 0;
  bool prefix_free = true;
  if (level > 0) {
    // The part shared with the last boundary ends at an ancestor of its node.
    const Level& last = levels_.back();
    const size_t last_size = path - last.path;
    while (shared < boundary.size() && shared < last_size &&
           boundaries_[last.path + shared] == boundary[shared])
      ++shared;
    node = last.node;
    for (size_t i = shared; i < last_size; ++i) node = nodes_[node].parent;
    // Above the last level's node no level ends, if so for the last level;
    // at its node the last level does.
    prefix_free = last.prefix_free && shared < last_size;
  }
  boundaries_.append(boundary);
  EdgeTable::Edge* end = nullptr;
  for (size_t i = shared; i < boundary.size(); ++i) {
    EdgeTable::Edge& edge = child(node, static_cast<unsigned char>(boundary[i]));
    node = edge.child;
    if (i + 1 < boundary.size())
      prefix_free = prefix_free && edge.deepest_end == no_level;
    else
      end = &edge;
  }
  if (!end) end = &edge_to(node);
  levels_.push_back({path, start, node, end->deepest_end, prefix_free});
  end->deepest_end = static_cast<uint32_t>(level);
  // A new level knows nothing yet; it shares the deepest segment when that
  // segment has not got past its start (matches before the start are
  // filtered out by `from`).
  if (!segs_.empty() && segs_.back().clean <= start)
    segs_.back().top = level;
  else
    segs_.push_back({level, start});
}

void DelimiterScan::close() {
  const size_t level = levels_.size() - 1;
  uint32_t node = levels_[level].node;
  edge_to(node).deepest_end = levels_[level].same_end;
  // Levels close in the reverse order of opening, so a closing level's own
  // nodes are the newest ones; the nodes of "--" stay.
  while (node > dash_dash_ && node + 1 == nodes_.size() && nodes_[node].children == 0 &&
         edge_to(node).deepest_end == no_level) {
    const uint32_t parent = nodes_[node].parent;
    edges_.erase(edge_key(parent, nodes_[node].byte));
    nodes_[parent].children--;
    nodes_.pop_back();
    node = parent;
  }
  boundaries_.resize(levels_[level].path);
  levels_.pop_back();
  if (first_level(segs_.size() - 1) == level)
    segs_.pop_back();
  else
    segs_.back().top = level - 1;
}

size_t DelimiterScan::segment_of(size_t level) const {
  // Mostly asked for a level of the deepest segment.
  const size_t last = segs_.size() - 1;
  if (last == 0 || segs_[last - 1].top < level) return last;
  return static_cast<size_t>(
      std::lower_bound(segs_.begin(), segs_.end(), level,
                       [](const Segment& s, size_t l) { return s.top < l; }) -
      segs_.begin());
}

size_t DelimiterScan::split_after(size_t level) {
  const size_t i = segment_of(level);
  if (segs_[i].top > level) {
    const Segment copy{level, segs_[i].clean, segs_[i].hit};
    segs_.insert(segs_.begin() + static_cast<std::ptrdiff_t>(i), copy);
  }
  return i;
}

size_t DelimiterScan::merge_up(size_t i) {
  while (i > 0 && segs_[i - 1].clean <= segs_[i].clean) {
    segs_[i - 1].top = segs_[i].top;
    if (segs_[i - 1].hit == npos) segs_[i - 1].hit = segs_[i].hit;
    segs_.erase(segs_.begin() + static_cast<std::ptrdiff_t>(i));
    --i;
  }
  return i;
}

void DelimiterScan::matches_at(size_t pos, size_t lo, size_t hi, std::vector<size_t>& out) {
  if (matched_at_ != pos) {
    matched_at_ = pos;
    matched_.clear();
    const size_t deepest = levels_.size() - 1;
    const Level& d = levels_[deepest];
    if (d.prefix_free) {
      // Along the deepest level's own path no other level ends, and one
      // branching off it before the text leaves it cannot match: the text
      // is compared with the boundary, and the trie walked only from where
      // they part (or from the level's node, when the whole boundary is
      // there).
      const std::string_view boundary = std::string_view(boundaries_).substr(d.path);
      const std::string_view rest = text_.substr(pos + 2);
      const size_t most = std::min(boundary.size(), rest.size());
      size_t same = 0;
      while (same < most && rest[same] == boundary[same]) ++same;
      uint32_t node = dash_dash_;
      if (same > 0) {
        node = d.node;
        for (size_t i = same; i < boundary.size(); ++i) node = nodes_[node].parent;
      }
      if (same == boundary.size())
        for (uint32_t level = static_cast<uint32_t>(deepest); level != no_level;
             level = levels_[level].same_end)
          if (levels_[level].from <= pos) matched_.push_back(level);
      walk_matches(pos, node, pos + 2 + same);
    } else {
      walk_matches(pos, dash_dash_, pos + 2);
    }
    std::sort(matched_.begin(), matched_.end());
  }
  const auto from = std::lower_bound(matched_.begin(), matched_.end(), lo);
  out.assign(from, std::upper_bound(from, matched_.end(), hi));
}

void DelimiterScan::walk_matches(size_t pos, uint32_t node, size_t i) {
  for (; i < text_.size() && nodes_[node].children; ++i) {
    const EdgeTable::Edge* edge = edges_.find(edge_key(node, static_cast<unsigned char>(text_[i])));
    if (!edge) break;
    node = edge->child;
    for (uint32_t level = edge->deepest_end; level != no_level; level = levels_[level].same_end)
      if (levels_[level].from <= pos) matched_.push_back(level);
  }
}

// A delimiter of level a at p counts when no level above a has a counting
// delimiter starting in [p, p + length of a's delimiter): such a delimiter
// would end a's body before a's delimiter ends. That question is the same
// search one level up over a short window, asked with an explicit stack of
// frames so that a deep chain of overlapping delimiters cannot exhaust the
// thread's stack.
DelimiterScan::Hit DelimiterScan::first(size_t level, size_t limit) {
  // Frames are reused: their `raw` lists keep their storage.
  size_t top = 0;
  const auto push = [&](size_t l, size_t lim) {
    if (frames_.size() <= top) frames_.emplace_back();
    Frame& f = frames_[top++];
    f.level = l;
    f.limit = std::min(lim, text_.size());
    f.at_candidate = false;
    f.raw.clear();
    f.next_raw = 0;
  };
  push(level, limit);
  matched_at_ = npos;  // levels and search starts may have changed since
  Hit result;
  bool returned = false;  // the frame above the top one finished with `result`
  while (true) {
    Frame& f = frames_[top - 1];
    bool done = false;
    if (returned) {
      returned = false;
      if (result) {
        ++f.next_raw;  // a shallower level cuts this delimiter short
      } else {
        const size_t a = f.raw[f.next_raw];
        segs_[segment_of(a)].hit = a;
        result = {f.pos, a};
        done = true;
      }
    }
    if (!done && f.at_candidate) {
      if (f.next_raw < f.raw.size()) {
        const size_t a = f.raw[f.next_raw];
        if (a == 0) {
          segs_[0].hit = 0;
          result = {f.pos, 0};
          done = true;
        } else {
          push(a - 1, f.pos + length(a));
          continue;
        }
      } else {
        // Nothing counts at pos for these levels.
        for (size_t i = segment_of(f.level);; --i) {
          if (segs_[i].clean != f.pos) break;
          segs_[i].clean = f.pos + 1;
          if (i == 0) break;
        }
        merge_up(segment_of(f.level));
        f.at_candidate = false;
      }
    }
    if (!done) {
      const size_t i = merge_up(split_after(f.level));
      const size_t clean = segs_[i].clean;
      if (clean >= f.limit) {
        result = {};
        done = true;
      } else if (segs_[i].hit != npos) {
        result = {clean, segs_[i].hit};
        done = true;
      } else {
        const size_t end = i ? std::min(f.limit, segs_[i - 1].clean) : f.limit;
        const size_t q = text_.substr(0, std::min(end + 1, text_.size())).find("--", clean);
        if (q == npos) {
          segs_[i].clean = end;
          merge_up(i);
          continue;
        }
        segs_[i].clean = q;
        f.raw.clear();
        matches_at(q, first_level(i), f.level, f.raw);
        if (f.raw.empty()) {
          segs_[i].clean = q + 1;
          merge_up(i);
          continue;
        }
        f.at_candidate = true;
        f.pos = q;
        f.next_raw = 0;
        continue;
      }
    }
    if (--top == 0) return result;
    returned = true;
  }
}

void DelimiterScan::consume(const Hit& hit) {
  Level& l = levels_[hit.level];
  l.from = hit.pos + length(hit.level);
  size_t i = segment_of(hit.level);
  if (first_level(i) < hit.level) {
    // Levels above the hit's level are clean through its delimiter's end.
    segs_.insert(segs_.begin() + static_cast<std::ptrdiff_t>(i), Segment{hit.level - 1, l.from});
    ++i;
  }
  segs_[i].clean = l.from;
  segs_[i].hit = npos;
  merge_up(i);
}

}  // namespace pendrel::mail
