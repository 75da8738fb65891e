// Whether the last window start got going.
#include "state/start_mark.h"

namespace vw {

StartOpening beginStart(KeyValueStore& storage) {
  const bool leftOver = storage.get(START_MARK_KEY).has_value();
  storage.write(START_MARK_KEY, "1");
  return leftOver ? StartOpening::FreshProject : StartOpening::ActiveProject;
}

void finishStart(KeyValueStore& storage) { storage.remove(START_MARK_KEY); }

}  // namespace vw
