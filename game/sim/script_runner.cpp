// Script parsing and execution for zarvo-sim.
#include "script_runner.h"

#include "json.h"
#include "state_fields.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <map>
#include <sstream>

namespace zarvo::sim {

namespace {

const std::map<std::string, Scan::Code, std::less<>>& KeyNames() {
    static const std::map<std::string, Scan::Code, std::less<>> names = {
        {"Escape", Scan::Escape}, {"Tab", Scan::Tab}, {"Left", Scan::Left}, {"Right", Scan::Right}, {"Up", Scan::Up},
        {"Down", Scan::Down},     {"A", Scan::A},     {"D", Scan::D},       {"W", Scan::W},         {"S", Scan::S},
    };
    return names;
}

bool WholeNumber(const std::string& text, int64_t lo, int64_t hi, int64_t& out) {
    const auto res = std::from_chars(text.data(), text.data() + text.size(), out);
    return res.ec == std::errc() && res.ptr == text.data() + text.size() && out >= lo && out <= hi;
}

bool Real(const std::string& text, double& out) {
    const auto res = std::from_chars(text.data(), text.data() + text.size(), out);
    return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

void Check(const Command& c, bool ok, const std::string& why) {
    if (!ok) throw ScriptError(c.line, c.name + ": " + why);
}

void Validate(const Command& c, bool beforeFirstFrame) {
    const size_t n = c.args.size();
    int64_t i = 0;
    double d = 0;
    if (c.name == "period") {
        Check(c, n == 1 && WholeNumber(c.args[0], 1, 3600000, i), "wants whole milliseconds from 1");
    } else if (c.name == "frames") {
        Check(c, n == 1 && WholeNumber(c.args[0], 0, 100000000, i), "wants a count of frames");
    } else if (c.name == "keys") {
        for (const auto& k : c.args) Check(c, KeyNames().count(k) == 1, "unknown key " + k);
    } else if (c.name == "move") {
        Check(c, n == 2 && Real(c.args[0], d) && Real(c.args[1], d), "wants X Y");
    } else if (c.name == "keydown") {
        Check(c, n == 1 && WholeNumber(c.args[0], INT16_MIN, INT16_MAX, i), "wants a 16-bit key code");
    } else if (c.name == "set") {
        std::string why;
        Check(c, n == 2, "wants NAME VALUE");
        Check(c, CheckAssignment(c.args[0], c.args[1], why), why);
    } else if (c.name == "press" || c.name == "state" || c.name == "log" || c.name == "draws" || c.name == "pointer") {
        Check(c, n == 0, "takes no argument");
    } else if (c.name == "nokeyboard") {
        Check(c, n == 0, "takes no argument");
        Check(c, beforeFirstFrame, "only before the first frame");
    } else {
        throw ScriptError(c.line, "unknown command " + c.name);
    }
}

}  // namespace

std::vector<Command> ParseScript(std::istream& in) {
    std::vector<Command> script;
    std::string text;
    bool beforeFirstFrame = true;
    for (int line = 1; std::getline(in, text); ++line) {
        if (const auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
        std::istringstream words(text);
        Command c;
        c.line = line;
        if (!(words >> c.name)) continue;
        for (std::string w; words >> w;) c.args.push_back(w);
        Validate(c, beforeFirstFrame);
        if (c.name == "frames") beforeFirstFrame = false;
        script.push_back(std::move(c));
    }
    return script;
}

ScriptRunner::ScriptRunner(std::vector<Command> script, std::ostream& out) : m_script(std::move(script)), m_out(out) {
    for (const Command& c : m_script) {
        if (c.name == "frames") break;
        if (c.name == "nokeyboard") m_keyboard.createSucceeds = false;
    }
}

int ScriptRunner::Run(const std::filesystem::path& programFolder) {
    Platform platform{m_clock, m_events, m_form, m_display, m_keyboard, programFolder, '.'};
    GameProgram program(platform);
    m_program = &program;
    while (!program.Ended()) {
        // Only frames and the passes of the wait for Exit take script lines and time; the start-up pause
        // runs its passes on a clock that stands still.
        const ProgramPhase phase = program.Phase();
        if ((phase == ProgramPhase::ScreenLoop || phase == ProgramPhase::WaitingForExit) && !NextFrame()) break;
        program.Step();
    }
    m_programEnded = program.Ended();
    if (m_programEnded) std::cerr << "zarvo-sim: the program ended\n";
    if (program.StartupError()) std::cerr << "\n" << ErrorText(*program.StartupError()) << "\n";
    RunRest();
    m_program = nullptr;
    return 0;
}

bool ScriptRunner::NextFrame() {
    while (m_framesLeft == 0) {
        if (m_next == m_script.size()) return false;
        Execute(m_script[m_next++]);
    }
    --m_framesLeft;
    m_clock.Advance(m_periodMs);
    return true;
}

// After the program has ended the queries still answer; frames and input have nothing left to reach.
void ScriptRunner::RunRest() {
    m_framesLeft = 0;
    while (m_next < m_script.size()) Execute(m_script[m_next++]);
}

void ScriptRunner::Execute(const Command& c) {
    const auto& a = c.args;
    if (c.name == "period") {
        m_periodMs = std::stoll(a[0]);
    } else if (c.name == "frames") {
        if (!m_programEnded) m_framesLeft = std::stoll(a[0]);
    } else if (c.name == "keys") {
        m_keyboard.held.fill(0);
        for (const auto& k : a) m_keyboard.held[KeyNames().find(k)->second] = 0x80;
    } else if (c.name == "move") {
        InputEvent e;
        e.kind = InputEvent::Kind::MouseMove;
        e.x = static_cast<float>(std::stod(a[0]));
        e.y = static_cast<float>(std::stod(a[1]));
        m_events.Push(e);
    } else if (c.name == "press") {
        InputEvent e;
        e.kind = InputEvent::Kind::MouseDown;
        m_events.Push(e);
    } else if (c.name == "keydown") {
        InputEvent e;
        e.kind = InputEvent::Kind::KeyDown;
        e.keyCode = static_cast<int16_t>(std::stoi(a[0]));
        m_events.Push(e);
    } else if (c.name == "set") {
        Assign(*m_program, a[0], a[1]);
    } else if (c.name == "state") {
        m_out << StateJson(*m_program) << "\n";
    } else if (c.name == "log") {
        const std::string& text = m_program->Log().Text();
        for (size_t from = 0; from < text.size();) {
            const size_t end = std::min(text.find("\r\n", from), text.size());
            m_out << JsonString(text.substr(from, end - from)) << "\n";
            from = end + 2;
        }
    } else if (c.name == "pointer") {
        m_out << (m_form.systemPointerHidden ? "{\"pointer\":false}" : "{\"pointer\":true}") << "\n";
    } else if (c.name == "draws") {
        for (const auto& op : m_display.LastFrame()) m_out << op << "\n";
    }
    m_out.flush();
}

}  // namespace zarvo::sim
