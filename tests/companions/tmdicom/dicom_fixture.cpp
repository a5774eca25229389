#include "dicom_fixture.h"

#include <gdcmAttribute.h>
#include <gdcmFile.h>
#include <gdcmImage.h>
#include <gdcmImageWriter.h>
#include <gdcmLookupTable.h>
#include <gdcmReader.h>
#include <gdcmTrace.h>
#include <gdcmUIDGenerator.h>
#include <gdcmWriter.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/run_program.h"

namespace tram::test {
namespace {

gdcm::PhotometricInterpretation::PIType pi_of(const std::string& name) {
    using PI = gdcm::PhotometricInterpretation;
    if (name == "MONOCHROME1") return PI::MONOCHROME1;
    if (name == "RGB") return PI::RGB;
    if (name == "YBR_FULL") return PI::YBR_FULL;
    if (name == "YBR_FULL_422") return PI::YBR_FULL_422;
    if (name == "PALETTE COLOR") return PI::PALETTE_COLOR;
    return PI::MONOCHROME2;
}

std::string number_text(double v) {
    std::ostringstream s;
    s << v;
    std::string t = s.str();
    if (t.size() & 1u) t += ' ';
    return t;
}

void put_text(gdcm::DataSet& ds, uint16_t group, uint16_t element, const char* vr, const std::string& text) {
    gdcm::DataElement de(gdcm::Tag(group, element));
    de.SetVR(gdcm::VR::GetVRType(vr));
    de.SetByteValue(text.data(), uint32_t(text.size()));
    ds.Replace(de);
}

// The stored bytes: little endian, or big endian for that syntax (the writer copies the
// pixel data as given).
std::vector<char> pixel_bytes(const DicomFixture& fixture, bool big) {
    std::vector<char> out;
    const unsigned bytes = fixture.bitsAllocated / 8;
    for (uint32_t v : fixture.values)
        for (unsigned b = 0; b < bytes; ++b) out.push_back(char(v >> (8 * (big ? bytes - 1 - b : b)) & 0xFF));
    return out;
}

// Cuts the preamble, "DICM" and the meta header (group 0002, always explicit VR little
// endian) off a written file: what is left is the data set alone, as old files hold it.
std::string strip_meta(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    auto u16 = [&](std::size_t at) { return unsigned(uint8_t(bytes[at])) | unsigned(uint8_t(bytes[at + 1])) << 8; };
    std::size_t at = 132;
    while (at + 8 <= bytes.size() && u16(at) == 0x0002) {
        const std::string vr = bytes.substr(at + 4, 2);
        if (vr == "OB" || vr == "OW" || vr == "UN" || vr == "SQ" || vr == "UT")
            at += 12 + (u16(at + 8) | std::size_t(u16(at + 10)) << 16);
        else
            at += 8 + u16(at + 6);
    }
    if (at >= bytes.size()) return "no data set after the meta header of " + path;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(at);
    return "";
}

}  // namespace

std::string write_dicom(const std::string& path, const DicomFixture& fixture) {
    gdcm::Trace::SetWarning(false);
    gdcm::Trace::SetError(false);
    gdcm::ImageWriter writer;
    gdcm::Image& image = writer.GetImage();
    image.SetNumberOfDimensions(fixture.frames > 1 ? 3 : 2);
    image.SetDimension(0, fixture.width);
    image.SetDimension(1, fixture.height);
    if (fixture.frames > 1) image.SetDimension(2, fixture.frames);
    image.SetPixelFormat(gdcm::PixelFormat(uint16_t(fixture.samples), uint16_t(fixture.bitsAllocated),
                                           uint16_t(fixture.bitsStored), uint16_t(fixture.bitsStored - 1),
                                           uint16_t(fixture.isSigned ? 1 : 0)));
    image.SetPhotometricInterpretation(pi_of(fixture.photometric));
    if (fixture.samples == 3) image.SetPlanarConfiguration(fixture.planar);
    const bool big = fixture.syntax == "big";
    image.SetTransferSyntax(fixture.syntax == "implicit" ? gdcm::TransferSyntax::ImplicitVRLittleEndian
                            : big                        ? gdcm::TransferSyntax::ExplicitVRBigEndian
                                                         : gdcm::TransferSyntax::ExplicitVRLittleEndian);
    if (fixture.photometric == "PALETTE COLOR") {
        gdcm::SmartPointer<gdcm::LookupTable> lut = new gdcm::LookupTable;
        lut->Allocate(8);
        const std::vector<uint16_t>* tables[] = {&fixture.red, &fixture.green, &fixture.blue};
        const gdcm::LookupTable::LookupTableType types[] = {gdcm::LookupTable::RED, gdcm::LookupTable::GREEN,
                                                            gdcm::LookupTable::BLUE};
        for (int t = 0; t < 3; ++t) {
            lut->InitializeLUT(types[t], 256, 0, 16);
            lut->SetLUT(types[t], reinterpret_cast<const unsigned char*>(tables[t]->data()),
                        unsigned(tables[t]->size() * 2));
        }
        image.SetLUT(*lut);
    }
    const std::vector<char> bytes = pixel_bytes(fixture, false);
    gdcm::DataElement pixels(gdcm::Tag(0x7fe0, 0x0010));
    pixels.SetVR(fixture.bitsAllocated > 8 ? gdcm::VR::OW : gdcm::VR::OB);
    pixels.SetByteValue(bytes.data(), uint32_t(bytes.size()));
    image.SetDataElement(pixels);

    if (fixture.rescale) {
        image.SetSlope(fixture.rescale->first);
        image.SetIntercept(fixture.rescale->second);
    }
    gdcm::DataSet& ds = writer.GetFile().GetDataSet();
    // Secondary capture, with the identifiers every instance carries.
    gdcm::UIDGenerator uid;
    put_text(ds, 0x0008, 0x0016, "UI", std::string("1.2.840.10008.5.1.4.1.1.7") + '\0');
    put_text(ds, 0x0008, 0x0060, "CS", "OT");
    std::string instance = uid.Generate();
    if (instance.size() & 1u) instance += '\0';
    put_text(ds, 0x0008, 0x0018, "UI", instance);
    if (fixture.window) {
        put_text(ds, 0x0028, 0x1050, "DS", number_text(fixture.window->first));
        put_text(ds, 0x0028, 0x1051, "DS", number_text(fixture.window->second));
    }
    if (fixture.rescale) {
        put_text(ds, 0x0028, 0x1053, "DS", number_text(fixture.rescale->first));
        put_text(ds, 0x0028, 0x1052, "DS", number_text(fixture.rescale->second));
    }
    writer.SetFileName(path.c_str());
    if (!writer.Write()) return "GDCM could not write " + path;
    return fixture.meta ? "" : strip_meta(path);
}

std::string recompress(const std::string& from, const std::string& to, const std::vector<std::string>& options) {
    std::vector<std::string> argv{"gdcmconv"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"-i", from, "-o", to});
    ProgramRun run = run_program(argv);
    if (run.status != 0) return "gdcmconv failed: " + run.out + run.err;
    return "";
}

std::string set_photometric(const std::string& path, const std::string& photometric) {
    gdcm::Reader reader;
    reader.SetFileName(path.c_str());
    if (!reader.Read()) return "GDCM cannot read " + path;
    std::string text = photometric;
    if (text.size() & 1u) text += ' ';
    put_text(reader.GetFile().GetDataSet(), 0x0028, 0x0004, "CS", text);
    gdcm::Writer writer;
    writer.SetFile(reader.GetFile());
    writer.SetFileName(path.c_str());
    return writer.Write() ? "" : "GDCM could not write " + path;
}

std::string transfer_syntax_of(const std::string& path) {
    gdcm::Reader reader;
    reader.SetFileName(path.c_str());
    if (!reader.Read()) return "";
    const char* ts = reader.GetFile().GetHeader().GetDataSetTransferSyntax().GetString();
    return ts ? ts : "";
}

}  // namespace tram::test
