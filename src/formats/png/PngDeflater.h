#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace kolbrix::formats {

// Image data compressed in segments, on several threads, into one zlib stream, as parallel
// gzip does: each segment is deflated on its own and, unless it is the last, ends on a byte
// boundary with an empty stored block, so that the segments follow one another as the blocks of
// one deflate stream; one Adler-32 is combined from theirs. The stream is the same whatever the
// number of threads, and only a few segments per thread are held at a time.

// Fills bytes with the data of segment index (the bytes' capacity is kept between segments).
using TSegmentFiller = std::function<void(size_t index, std::vector<uint8_t>& bytes)>;
// Takes the zlib stream, part after part, in order.
using TStreamSink = std::function<void(const uint8_t* data, size_t size)>;

// Deflates segments 0 to count - 1 at a zlib level (0 to 9, or -1 for zlib's default) on at
// most threads threads and hands the stream to sink as it is made, in order. The filler is
// called on those threads, never twice at once for one segment.
void DeflateInSegments(size_t count, const TSegmentFiller& filler, int zlibLevel, int threads, const TStreamSink& sink);

// The threads a write may use: asked (0: every processor this process may run on), at most a
// few dozen, and no more than there are segments.
int DeflateThreads(int asked, size_t segments);

}  // namespace kolbrix::formats
