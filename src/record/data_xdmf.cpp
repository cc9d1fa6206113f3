// The XDMF 3 descriptions of the data file, through which ParaView opens its series: the
// slices in one, the whole levels in another.
#include "record/data_file.h"

#include "medium/medium_size.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

// One time step: a uniform grid whose origin and spacing are in cells, holding one node-centred
// scalar read from one row of a dataset of rows. The row is written as the reader's hyperslab
// suffix ("|start:stride:count:dataspace", each in the dataset's axes): ParaView 5.11 gives no
// array for a HyperSlab data item, but reads this one.
std::string uniformGrid(const std::string& name, int frame, const std::string& dims,
                        const std::string& origin, const std::string& dataset, int row, int rows,
                        int rowAxes)
{
    const std::string n = std::to_string(MEDIUM_SIZE);
    std::string start = std::to_string(row);
    std::string stride = "1";
    std::string count = "1";
    std::string space = std::to_string(rows);
    for (int axis = 0; axis < rowAxes; ++axis) {
        start += " 0";
        stride += " 1";
        count += " " + n;
        space += " " + n;
    }
    return "    <Grid Name=\"" + name +
           "\" GridType=\"Uniform\">\n"
           "      <Time Value=\"" +
           std::to_string(frame) +
           "\"/>\n"
           "      <Topology TopologyType=\"3DCoRectMesh\" Dimensions=\"" +
           dims +
           "\"/>\n"
           "      <Geometry GeometryType=\"ORIGIN_DXDYDZ\">\n"
           "        <DataItem Dimensions=\"3\" Format=\"XML\">" +
           origin +
           "</DataItem>\n"
           "        <DataItem Dimensions=\"3\" Format=\"XML\">1 1 1</DataItem>\n"
           "      </Geometry>\n"
           "      <Attribute Name=\"" +
           name +
           "\" AttributeType=\"Scalar\" Center=\"Node\">\n"
           "        <DataItem Dimensions=\"" +
           dims + "\" NumberType=\"Float\" Precision=\"4\" Format=\"HDF\">" + dataset + "|" +
           start + ":" + stride + ":" + count + ":" + space +
           "</DataItem>\n"
           "      </Attribute>\n"
           "    </Grid>\n";
}

// The characters that XML gives a meaning to, written as references.
std::string xmlEscaped(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// The name of dataFile without its ".h5", if it has one (in any case), followed by ending.
std::string besideData(const std::string& dataFile, const char* ending)
{
    constexpr std::string_view SUFFIX = ".h5";
    const bool suffixed =
        dataFile.size() > SUFFIX.size() &&
        std::equal(SUFFIX.begin(), SUFFIX.end(), dataFile.end() - SUFFIX.size(),
                   [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    return (suffixed ? dataFile.substr(0, dataFile.size() - SUFFIX.size()) : dataFile) + ending;
}

// A temporal collection named name whose steps are grids.
std::string temporalDescription(const std::string& name, const std::string& grids)
{
    return "<?xml version=\"1.0\" ?>\n"
           "<Xdmf Version=\"3.0\">\n"
           "  <Domain>\n"
           "  <Grid Name=\"" +
           name + "\" GridType=\"Collection\" CollectionType=\"Temporal\">\n" + grids +
           "  </Grid>\n"
           "  </Domain>\n"
           "</Xdmf>\n";
}

}  // namespace

std::string xdmfNameFor(const std::string& dataFile)
{
    return besideData(dataFile, ".xdmf");
}

std::string levelsXdmfNameFor(const std::string& dataFile)
{
    return besideData(dataFile, ".levels.xdmf");
}

std::string dataXdmf(const std::string& dataName, const std::vector<int>& frames)
{
    const std::string n = std::to_string(MEDIUM_SIZE);
    const std::string slices = xmlEscaped(dataName) + ":/slices";
    std::string grids;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Dimensions and origins run z, y, x: the slice is the plane x = 312.
        grids += uniformGrid("slice", frames[i], n + " " + n + " 1",
                             "0 0 " + std::to_string(MEDIUM_CENTER), slices, static_cast<int>(i),
                             static_cast<int>(frames.size()), 2);
    }
    return temporalDescription("slices", grids);
}

std::string levelsXdmf(const std::string& dataName, const std::vector<int>& levelFrames)
{
    const std::string n = std::to_string(MEDIUM_SIZE);
    const std::string levels = xmlEscaped(dataName) + ":/levels";
    std::string grids;
    for (std::size_t i = 0; i < levelFrames.size(); ++i) {
        grids += uniformGrid("level", levelFrames[i], n + " " + n + " " + n, "0 0 0", levels,
                             static_cast<int>(i), static_cast<int>(levelFrames.size()), 3);
    }
    return temporalDescription("levels", grids);
}
