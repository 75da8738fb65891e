// Pre-drawn images kept by a key of the caller's, up to a total size, the least used going first.
#pragma once

#include <algorithm>
#include <memory>
#include <utility>

#include <QCache>
#include <QImage>

namespace vw {

// Key is a plain struct with operator== and a qHash(const Key&, size_t seed) found beside it.
template <class Key>
class SpriteCache {
 public:
  explicit SpriteCache(qsizetype maxKiB) : sprites_(maxKiB) {}

  // The sprite kept for key, drawn by make() (returning a QImage) when missing. Null when the
  // sprite alone is larger than the whole cache: the caller then draws without one.
  template <class Make>
  const QImage* get(const Key& key, Make&& make) {
    if (const QImage* kept = sprites_.object(key)) return kept;
    auto made = std::make_unique<QImage>(std::forward<Make>(make)());
    ++made_;
    const QImage* sprite = made.get();
    const qsizetype cost = std::max<qsizetype>(1, made->sizeInBytes() / 1024);
    return sprites_.insert(key, made.release(), cost) ? sprite : nullptr;
  }

  // Sprites drawn so far (for tests of the cache).
  int made() const { return made_; }

 private:
  QCache<Key, QImage> sprites_;  // cost in KiB
  int made_ = 0;
};

}  // namespace vw
