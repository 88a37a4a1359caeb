/*
 * Builds the whole graph document in memory and returns it as a string to compare with. The fixed
 * report attributes and the empty containers come first, then one element per axis and curve from
 * graphCurves; walkGraphPoints hangs the points under their curves and widens the axes' ranges on
 * the way. Ranges and groups can be written only after that walk. TinyXML prints children and
 * attributes in the order they were added, so the order of the statements is part of the expected
 * result.
 */
#pragma once
// The graph document built the plain way, as one TinyXML tree in a single pass over the records
// (the axes' ranges filled in after the points) and printed by TinyXML's printer. The streaming
// writer must give the same bytes.
#include <tinyxml.h>

#include <string>
#include <vector>

#include "export/graph_curves.h"
#include "project/value_texts.h"

namespace vrx::test {

// LinkEndChild hands a node over to its parent, so the document frees the whole tree when the
// function returns. Nothing here may delete a linked element.
inline std::string graphThroughDom(const CProjectDoc& doc, int type) {
    TiXmlDocument xml;
    xml.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("Root");
    auto* report = new TiXmlElement("report");
    report->SetAttribute("szErr", "");
    report->SetAttribute("dwID", 1);
    report->SetAttribute("dwType", 1);
    report->SetAttribute("szName", "VRX-30C");
    report->SetAttribute("szDescription", doc.projectName());
    report->SetAttribute("szRepPath", "");
    report->SetAttribute("tStart", std::to_string(graphTimeValue(doc.firstTime)));
    // The end lies one past the last record's time: a last value of 1000 is written as 1001.
    report->SetAttribute("tEnd", std::to_string(graphTimeValue(doc.lastTime) + 1));
    report->SetAttribute("tStep", int(doc.params.interval));
    report->SetAttribute("dwJob", 0);
    report->SetAttribute("dwVis", 544);
    auto* forms = new TiXmlElement("forms");
    auto* form = new TiXmlElement("form");
    form->SetAttribute("name", "Input data using forms");
    form->SetAttribute("url", "");
    forms->LinkEndChild(form);
    report->LinkEndChild(forms);
    auto* axes = new TiXmlElement("axes");
    auto* xAxis = new TiXmlElement("x-axis");
    xAxis->SetAttribute("dwZoom", 0);
    axes->LinkEndChild(xAxis);
    report->LinkEndChild(axes);
    // Linked while still empty to fix its place before the sensors element; its groups are added
    // after the walk.
    auto* groups = new TiXmlElement("sen-groups");
    report->LinkEndChild(groups);
    auto* sensors = new TiXmlElement("sensors");
    sensors->SetAttribute("AllowEdit", 1);
    sensors->SetAttribute("x", 0);
    sensors->SetAttribute("y", 0);
    sensors->SetAttribute("cx", 707);
    sensors->SetAttribute("cy", 236);
    report->LinkEndChild(sensors);

    GraphCurves walk = graphCurves(doc, nullptr);
    // Plain pointers into the tree, not owners. Entry a belongs to walk.axes[a] and entry i to
    // walk.curves[i], so both loops must add exactly one element per entry.
    std::vector<TiXmlElement*> yAxes, curveElements;
    for (std::size_t a = 0; a < walk.axes.size(); ++a) {
        auto* y = new TiXmlElement("y-axis");
        y->SetAttribute("dwType", 0);
        // Ids count from 1 while the indices count from 0. The curve's AxisID and the group's id
        // add the same 1, so axis 0 is 1 in all three places.
        y->SetAttribute("dwID", int(a + 1));
        y->SetAttribute("szName", walk.axes[a].units);
        axes->LinkEndChild(y);
        yAxes.push_back(y);
    }
    for (const GraphCurve& curve : walk.curves) {
        auto* s = new TiXmlElement("sensor");
        s->SetAttribute("dwID", curve.key);
        s->SetAttribute("szName", curve.name);
        s->SetAttribute("AxisID", curve.axis + 1);
        s->SetAttribute("dwClr", int(curve.colour));
        for (const char* name : {"dwThk", "dwHdn", "dwShp", "dwShpSz", "dwTotal", "dwRaw"})
            s->SetAttribute(name, std::string(name) == "dwThk" ? 2 : 0);
        s->SetAttribute("dwPrecision", curve.decimals);
        sensors->LinkEndChild(s);
        curveElements.push_back(s);
    }
    std::vector<GraphPrevious> previous;
    // One call covers every record, starting with an empty previous state, so nothing has to be
    // carried over between parts.
    walkGraphPoints(doc, walk.curves, type, 0, doc.records.size(), previous,
                    [&](int i, std::int64_t t, double value, int decimals) {
                        auto* d = new TiXmlElement("d");
                        // The time is a 64-bit value and SetAttribute's integer form takes an int,
                        // so it is passed as text.
                        d->SetAttribute("t", std::to_string(t));
                        d->SetAttribute("v", numberText(value, decimals));
                        curveElements[std::size_t(i)]->LinkEndChild(d);
                        // The range grows from the points actually written. Curves that share an
                        // axis widen the same one.
                        walk.axes[std::size_t(walk.curves[std::size_t(i)].axis)].take(value);
                    });
    for (std::size_t a = 0; a < walk.axes.size(); ++a) {
        const GraphAxis& axis = walk.axes[a];
        const GraphAxis::Range range = axis.range();
        yAxes[a]->SetAttribute("dMin", numberText(range.min, axis.decimals));
        yAxes[a]->SetAttribute("dMax", numberText(range.max, axis.decimals));
        yAxes[a]->SetAttribute("dStep", numberText(range.step, axis.decimals));
        yAxes[a]->SetAttribute("dZoom", 0);
        auto* group = new TiXmlElement("group");
        group->SetAttribute("id", int(a + 1));
        group->SetAttribute("name", axis.units);
        group->SetAttribute("dwHdn", 0);
        for (int i : axis.curves) {
            auto* sen = new TiXmlElement("sen");
            sen->SetAttribute("dwID", walk.curves[std::size_t(i)].key);
            group->LinkEndChild(sen);
        }
        groups->LinkEndChild(group);
    }
    // These elements have no content but are still printed, so they belong to the expected bytes.
    report->LinkEndChild(new TiXmlElement("vert-lines"));
    report->LinkEndChild(new TiXmlElement("horz-lines"));
    auto* fertIrrs = new TiXmlElement("fert-irrs");
    fertIrrs->LinkEndChild(new TiXmlElement("fertilizers"));
    fertIrrs->LinkEndChild(new TiXmlElement("irrigations"));
    report->LinkEndChild(fertIrrs);
    root->LinkEndChild(report);
    xml.LinkEndChild(root);

    TiXmlPrinter printer;
    printer.SetIndent(" ");
    xml.Accept(&printer);
    return printer.Str();
}

}  // namespace vrx::test
