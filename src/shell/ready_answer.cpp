#include "shell/parked_answers.hpp"

namespace pendrel::shell {
namespace {

void take_large_texts(Json& v, Json& path, size_t slice_bytes,
                      std::vector<std::pair<Json, std::string>>& out) {
  if (v.is_string()) {
    if (v.get_ref<const std::string&>().size() <= slice_bytes) return;
    out.emplace_back(path, std::move(v.get_ref<std::string&>()));
    v = nullptr;
  } else if (v.is_array()) {
    for (size_t i = 0; i < v.size(); ++i) {
      path.push_back(i);
      take_large_texts(v[i], path, slice_bytes, out);
      path.erase(path.size() - 1);
    }
  } else if (v.is_object()) {
    for (auto& [k, item] : v.items()) {
      path.push_back(k);
      take_large_texts(item, path, slice_bytes, out);
      path.erase(path.size() - 1);
    }
  }
}

}  // namespace

ReadyAnswer ready_answer(CommandResult outcome, size_t slice_bytes) {
  ReadyAnswer r;
  r.ok = outcome.has_value();
  if (!outcome) {
    r.text = std::move(outcome.error());
    return r;
  }
  Json path = Json::array();
  take_large_texts(*outcome, path, slice_bytes, r.large);
  r.text = to_compact_json(*outcome);
  return r;
}

}  // namespace pendrel::shell
