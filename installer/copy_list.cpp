#include "installer/copy_list.h"

namespace tram::install {

namespace {

using O = Origin;

// Entries whose role a system library plays on this platform are left out, each named
// with the Debian package that plays it:
//   "Tmgsdll.dl_"  Ghostscript interpreter      -> ghostscript (libgs10), through ImageMagick
//   "Tmjbig.dl_"   JBIG codec                   -> libjbig0, through ImageMagick
//   "Tmbzip.dl_"   BZip compression             -> libbz2-1.0, through ImageMagick
//   "Tmpng.dl_"    PNG codec                    -> libpng16-16, through ImageMagick
//   "Tmjpeg.dl_"   JPEG codec                   -> libjpeg62-turbo, through ImageMagick
//   "Tmtiff.dl_"   TIFF codec                   -> libtiff6, through ImageMagick
//   "Tmpdf.ex_", "Tmpdf.bi_"  PostScript/PDF interpreter and its data -> ghostscript
//   "ZEvi92.da_", "DOvuz.dl_", "prgcorps.bi_", "prget.bi_"  data and support files of those
//                  delegate libraries        -> ghostscript, libgs-common (Resource files)
// The program "Tramorine" and the pages of the help (start page help/index.html, unpacked
// from the archive "Tramorinee.hl_", its contents file beside them) take the Windows names'
// places; the converter's icon (for the menu entries and shortcuts), the headless front end
// with its manual page and shell completion,
// the preview decoder and the batch's worker program ride along in group 1, and the module
// through which the converter loads the sound and film companions, with the sound tags'
// companion, in group 2.
const CopyEntry kFixed[] = {
    {1, "Tmgraphb.dl_", "libTmgraphb.so", O::Program, "libTmgraphb.so", true},
    {1, "Tramorine.ex_", "Tramorine", O::Program, "Tramorine", true},
    {1, "Tmbatch.ex_", "tramorine-batch", O::Program, "tramorine-batch", true},
    {1, "Tmbatch.1_", "tramorine-batch.1", O::Source, "tools/batch/tramorine-batch.1"},
    {1, "Tmbatch.bc_", "tramorine-batch.bash", O::Source, "tools/batch/completion/tramorine-batch.bash"},
    {1, "Tmbatch.zc_", "_tramorine-batch", O::Source, "tools/batch/completion/_tramorine-batch"},
    {1, "Tmprev.ex_", "tramorine-preview", O::Program, "tramorine-preview", true},
    {1, "Tmwork.ex_", "tramorine-worker", O::Program, "tramorine-worker", true},
    {1, "Tramorine.ic_", "Tramorine.svg", O::Source, "resources/icons/tramorine.svg"},
    {1, "Tmsound.ma_", "Tmsound.map", O::Source, "resources/sound/Tmsound.map"},
    {1, "Tmsound.in_", "Tmsound.ins", O::Source, "resources/sound/Tmsound.ins"},
    {1, "Tmhpgl.dl_", "libTmhpgl.so", O::Program, "libTmhpgl.so", true},
    {1, "Tmtext.dl_", "libTmtext.so", O::Program, "libTmtext.so", true},
    {1, "Tmdib.dl_", "libTmdib.so", O::Program, "libTmdib.so", true},
    {1, "Tramorinee.hl_", kHelpFolder, O::HelpPages, ""},
    {1, "Tramorinee.cn_", "help/Tramorinee.cnt", O::HelpFile, kHelpContents},

    {2, "Tmgraphc.dl_", "libTmgraphc.so", O::Program, "libTmgraphc.so", true},
    {2, "Tmrle.dl_", "libTmrle.so", O::Program, "libTmrle.so", true},
    {2, "Tmmpegd.dl_", "libTmmpegd.so", O::Program, "libTmmpegd.so", true},
    {2, "Tmmisc.dl_", "libTmmisc.so", O::Program, "libTmmisc.so", true},
    {2, "Tmmpeg.dl_", "libTmmpeg.so", O::Program, "libTmmpeg.so", true},
    {2, "Tmavi.dl_", "libTmavi.so", O::Program, "libTmavi.so", true},
    {2, "Tmgraph.dl_", "libTmgraph.so", O::Program, "libTmgraph.so", true},
    {2, "Tmsound.dl_", "libTmsound.so", O::Program, "libTmsound.so", true},
    {2, "Tmtags.dl_", "libTmtags.so", O::Program, "libTmtags.so", true},
    {2, "Tmmedia.dl_", "libtm_media.so", O::Program, "libtm_media.so", true},
    {2, "uninst.ex_", "uninst", O::Program, "uninst", true},
    {2, "Tmhdf.dl_", "libTmhdf.so", O::Program, "libTmhdf.so", true},
    {2, "Tmraw.dl_", "libTmraw.so", O::Program, "libTmraw.so", true},
    {2, "Tmdicom.dl_", "libTmdicom.so", O::Program, "libTmdicom.so", true},
    {2, "whatsnewe.tx_", "whatsnew.txt", O::Source, "installer/whatsnew.txt"},

    {3, "Tmmp3.dl_", "libTmmp3.so", O::Program, "libTmmp3.so", true},
    {3, "Tmaudio.dl_", "libTmaudio.so", O::Program, "libTmaudio.so", true},
    {3, "Tmlevel.dl_", "libTmlevel.so", O::Program, "libTmlevel.so", true},
    {3, "Tmmodern.dl_", "libTmmodern.so", O::Program, "libTmmodern.so", true},
    {3, "FONTMAP.tq_", "fonts/FONTMAP", O::FontMap, ""},
};

// The sixteen fonts, in copying order. The system package holds the same URW families
// under new names.
const FontEntry kFonts[] = {
    {"n019003l", "NimbusSans-Regular", "Helvetica"},
    {"n019004l", "NimbusSans-Bold", "Helvetica-Bold"},
    {"n019023l", "NimbusSans-Italic", "Helvetica-Oblique"},
    {"n019024l", "NimbusSans-BoldItalic", "Helvetica-BoldOblique"},
    {"n019043l", "NimbusSansNarrow-Regular", "Helvetica-Narrow"},
    {"n019044l", "NimbusSansNarrow-Bold", "Helvetica-Narrow-Bold"},
    {"n019063l", "NimbusSansNarrow-Oblique", "Helvetica-Narrow-Oblique"},
    {"n019064l", "NimbusSansNarrow-BoldOblique", "Helvetica-Narrow-BoldOblique"},
    {"n021003l", "NimbusRoman-Regular", "Times-Roman"},
    {"n021004l", "NimbusRoman-Bold", "Times-Bold"},
    {"n021023l", "NimbusRoman-Italic", "Times-Italic"},
    {"n021024l", "NimbusRoman-BoldItalic", "Times-BoldItalic"},
    {"n022003l", "NimbusMonoPS-Regular", "Courier"},
    {"n022004l", "NimbusMonoPS-Bold", "Courier-Bold"},
    {"n022023l", "NimbusMonoPS-Italic", "Courier-Oblique"},
    {"n022024l", "NimbusMonoPS-BoldItalic", "Courier-BoldOblique"},
};

std::vector<CopyEntry> build_list() {
    std::vector<CopyEntry> list(std::begin(kFixed), std::end(kFixed));
    for (const FontEntry& font : kFonts) {
        const std::string name = font.name, system = font.system;
        list.push_back({3, name + ".af_", "fonts/" + name + ".afm", O::SystemFont, system + ".afm"});
        list.push_back({3, name + ".pf_", "fonts/" + name + ".pfb", O::SystemFont, system + ".t1"});
    }
    return list;
}

}  // namespace

std::span<const FontEntry> font_table() { return kFonts; }

const std::vector<CopyEntry>& copy_list() {
    static const std::vector<CopyEntry> list = build_list();
    return list;
}

std::vector<CopyEntry> copy_group(int group) {
    std::vector<CopyEntry> out;
    for (const CopyEntry& e : copy_list())
        if (e.group == group) out.push_back(e);
    return out;
}

}  // namespace tram::install
