// libjpeg, opened when the program first writes a shape picture rather than when it starts. A library
// that cannot be opened gives no error handler (jpeg_std_error answers nullptr), which the writer takes
// as a failed picture before it calls anything else.

#include "platform/ondemandlibrary.h"

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace
{
constexpr const char *jpeglibrary = "libjpeg.so.62";
} // namespace

ORBILEX_ONDEMAND_FORWARD(jpeglibrary, struct jpeg_error_mgr *, jpeg_std_error, nullptr,
                         (struct jpeg_error_mgr * err), (err))
ORBILEX_ONDEMAND_FORWARD_VOID(jpeglibrary, jpeg_CreateCompress,
                              (j_compress_ptr cinfo, int version, size_t structsize),
                              (cinfo, version, structsize))
ORBILEX_ONDEMAND_FORWARD_VOID(jpeglibrary, jpeg_destroy_compress, (j_compress_ptr cinfo), (cinfo))
ORBILEX_ONDEMAND_FORWARD_VOID(jpeglibrary, jpeg_mem_dest,
                              (j_compress_ptr cinfo, unsigned char **outbuffer, unsigned long *outsize),
                              (cinfo, outbuffer, outsize))
ORBILEX_ONDEMAND_FORWARD_VOID(jpeglibrary, jpeg_set_defaults, (j_compress_ptr cinfo), (cinfo))
ORBILEX_ONDEMAND_FORWARD_VOID(jpeglibrary, jpeg_set_quality,
                              (j_compress_ptr cinfo, int quality, boolean forcebaseline),
                              (cinfo, quality, forcebaseline))
ORBILEX_ONDEMAND_FORWARD_VOID(jpeglibrary, jpeg_start_compress,
                              (j_compress_ptr cinfo, boolean writealltables), (cinfo, writealltables))
ORBILEX_ONDEMAND_FORWARD(jpeglibrary, JDIMENSION, jpeg_write_scanlines, 0,
                         (j_compress_ptr cinfo, JSAMPARRAY scanlines, JDIMENSION lines),
                         (cinfo, scanlines, lines))
ORBILEX_ONDEMAND_FORWARD_VOID(jpeglibrary, jpeg_finish_compress, (j_compress_ptr cinfo), (cinfo))
