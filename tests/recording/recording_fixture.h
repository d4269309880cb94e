#pragma once
// A station with recording installed, channel 1 set up for a test and its result
// files in a fresh temporary directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "core/station.h"
#include "program/editor.h"
#include "recording/test_commands.h"
#include "scratch_dir.h"

namespace vez::testing {

class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override { setUpStation(); }
    // A fresh station with channel 1's program set up.
    void setUpStation() {
        station = Station();
        installRecording(station);
        station.device.deviceType = 21;
        station.analyzer.address = "192.168.0.7";
        TestProgram& p = program();
        p.objectName = "Элемент 1";
        p.cyclesText = "3";
        p.uMaxText = "4.2";
        p.iDchMaxText = "500";
        p.iDchMaxUnit = 1;
        p.dataPeriod = 4;
        p.cycleFileOn = true;
        station.requests.cycles[0] = 3;
        setStep(0, 4, " 1 Разряд CC 1А до 3В или 10ч. ESR: Не измер.");
        setStep(1, 8, " 2 Релаксация в течение 30мин.");
    }

    TestProgram& program(int c = 0) {
        return station.programSet.programs[static_cast<std::size_t>(c)];
    }
    DeviceStep& step(int s, int c = 0) {
        return station.deviceSteps[static_cast<std::size_t>(c)][static_cast<std::size_t>(s)];
    }
    void setStep(int s, std::uint8_t type, std::string text) {
        step(s).typeCode = type;
        step(s).text = std::move(text);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Chooses base.txt for channel 1 and starts the test, as the operator does.
    void chooseAndStart(const std::string& base = "cell") {
        showProgram(station, 0);
        chooseResultFile(station, path(base + ".txt"));
        startTest(station, "01.02.2024 10:00:00");
    }

    // The points of one record frame, as the link hands them over.
    void feedFrame(std::initializer_list<MeasuredPoint> points) {
        feedFrame(std::vector<MeasuredPoint>(points));
    }
    void feedFrame(const std::vector<MeasuredPoint>& points) {
        for (const MeasuredPoint& p : points) station.hooks.processMeasuredPoint(station, p);
        station.hooks.recordFrameDone(station);
    }
    // One point in a record frame of its own.
    void feed(std::uint32_t cycle, std::uint8_t step, std::uint8_t mode, double time, double u,
              double i, double esr = 0.0, std::uint8_t channel = 0) {
        feedFrame({MeasuredPoint{channel, cycle, step, mode, time, u, i, esr}});
    }

    const LineList& rawView(int v = 0) const {
        return station.views.raw[static_cast<std::size_t>(v)].lines;
    }
    const LineList& clkView(int v = 0) const {
        return station.views.clk[static_cast<std::size_t>(v)];
    }

    std::string fileBytes(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

    std::vector<std::string> messages() {
        std::vector<std::string> texts;
        while (!station.messages.empty()) texts.push_back(station.messages.take().text);
        return texts;
    }

    Station station;
    ScratchDir scratch_;
    const std::filesystem::path dir_ = scratch_.path();
};

}  // namespace vez::testing
