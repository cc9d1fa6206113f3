// The XDMF 3 description of the data file, through which ParaView opens its series.
#include "record/data_file.h"

#include "medium/medium_size.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

std::string frameName(const char* prefix, int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "%s%05d", prefix, frame);
    return name;
}

namespace {

std::string uniformGrid(const std::string& name, const std::string& dims, const std::string& origin,
                        const std::string& data)
{
    return "      <Grid Name=\"" + name +
           "\" GridType=\"Uniform\">\n"
           "        <Topology TopologyType=\"3DCoRectMesh\" Dimensions=\"" +
           dims +
           "\"/>\n"
           "        <Geometry GeometryType=\"ORIGIN_DXDYDZ\">\n"
           "          <DataItem Dimensions=\"3\" Format=\"XML\">" +
           origin +
           "</DataItem>\n"
           "          <DataItem Dimensions=\"3\" Format=\"XML\">1 1 1</DataItem>\n"
           "        </Geometry>\n"
           "        <Attribute Name=\"" +
           name +
           "\" AttributeType=\"Scalar\" Center=\"Node\">\n"
           "          <DataItem Dimensions=\"" +
           dims + "\" NumberType=\"Float\" Precision=\"4\" Format=\"HDF\">" + data +
           "</DataItem>\n"
           "        </Attribute>\n"
           "      </Grid>\n";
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

}  // namespace

std::string xdmfNameFor(const std::string& dataFile)
{
    constexpr std::string_view SUFFIX = ".h5";
    const bool suffixed =
        dataFile.size() > SUFFIX.size() &&
        std::equal(SUFFIX.begin(), SUFFIX.end(), dataFile.end() - SUFFIX.size(),
                   [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    return (suffixed ? dataFile.substr(0, dataFile.size() - SUFFIX.size()) : dataFile) + ".xdmf";
}

std::string dataXdmf(const std::string& dataName, const std::vector<int>& frames,
                     const std::vector<int>& levelFrames)
{
    const std::string file = xmlEscaped(dataName);
    const std::string n = std::to_string(MEDIUM_SIZE);
    const std::string centre = std::to_string(MEDIUM_CENTER);
    std::string text =
        "<?xml version=\"1.0\" ?>\n"
        "<Xdmf Version=\"3.0\">\n"
        "  <Domain>\n"
        "    <Grid Name=\"frames\" GridType=\"Collection\" "
        "CollectionType=\"Temporal\">\n";
    for (const int frame : frames) {
        const std::string views = file + ":/frames/" + frameName("frame_", frame);
        text += "    <Grid Name=\"" + frameName("frame ", frame) +
                "\" GridType=\"Collection\" CollectionType=\"Spatial\">\n"
                "      <Time Value=\"" +
                std::to_string(frame) + "\"/>\n";
        // Dimensions and origins run z, y, x: the slice is the plane x = 312, the axis the
        // line y = x = 312.
        text += uniformGrid("slice", n + " " + n + " 1", "0 0 " + std::to_string(DATA_SLICE_COLUMN),
                            views + "/slice");
        text += uniformGrid("axis", n + " 1 1", "0 " + centre + " " + centre, views + "/axis");
        text += "    </Grid>\n";
    }
    text += "    </Grid>\n";
    // The whole levels in a collection of their own, a block that ParaView can render as a
    // volume by itself.
    if (!levelFrames.empty()) {
        text +=
            "    <Grid Name=\"levels\" GridType=\"Collection\" "
            "CollectionType=\"Temporal\">\n";
        for (const int frame : levelFrames) {
            std::string grid = uniformGrid("level", n + " " + n + " " + n, "0 0 0",
                                           file + ":/levels/" + frameName("frame_", frame));
            const std::size_t opened = grid.find(">\n") + 2;
            grid.insert(opened, "        <Time Value=\"" + std::to_string(frame) + "\"/>\n");
            text += grid;
        }
        text += "    </Grid>\n";
    }
    text +=
        "  </Domain>\n"
        "</Xdmf>\n";
    return text;
}
