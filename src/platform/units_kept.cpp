// Units: the files a simulation and a run keep from being written over, and
// the refusal of an open that would write one of them.
#include <string>
#include <string_view>
#include <utility>

#include "platform/units.hpp"

namespace vld {

namespace {

// An identity taken from the path alone: the file did not exist.
bool identity_of_no_file(const std::string& identity) { return identity.rfind("path ", 0) == 0; }

// The refusal of an open of NAME over the file HELD_NAME that HOLDER (a
// kept file's words, or "OPEN ON UNIT n") names; an input is read by what
// holds it.
std::string shared_file_refusal(const std::string& name, const std::string& held_name, const std::string& holder,
                                bool input) {
    std::string message = "THE FILE \"" + name + "\" IS ";
    if (held_name != name) message += "\"" + held_name + "\", ";
    message += "ALREADY " + holder + ": ";
    message += input ? "AN OUTPUT MAY NOT BE A FILE THAT AN INPUT READS" : "TWO OUTPUTS MAY NOT SHARE A FILE";
    return message;
}

}  // namespace

void Units::keep_file(KeptFile file) {
    if (file.name.empty()) return;
    file.identity = file_identity(file.name);
    for (KeptFile& k : kept_files_) {
        if (k.name == file.name && k.what == file.what && k.unit == file.unit && k.input == file.input) {
            k.identity = std::move(file.identity);
            return;
        }
    }
    kept_files_.push_back(std::move(file));
}

void Units::take_kept_identity_again(const std::string& name) {
    std::string identity;
    for (KeptFile& k : kept_files_) {
        if (k.input || k.name != name) continue;
        if (identity.empty()) identity = file_identity(name);
        k.identity = identity;
    }
}

void Units::keep_input_file(const std::string& name, std::string what, KeptFor kept_for) {
    keep_file({name, {}, std::move(what), 0, true, kept_for});
}

void Units::keep_output_file(const std::string& name, int unit, std::string what, KeptFor kept_for) {
    keep_file({name, {}, std::move(what), unit, false, kept_for});
}

void Units::forget_simulation_files() {
    std::erase_if(kept_files_, [](const KeptFile& k) { return k.kept_for == KeptFor::Simulation; });
}

std::string Units::refusal_to_write(int unit, const std::string& name, std::string_view asked_by) const {
    if (name.empty()) return {};
    const std::string identity = file_identity(name);
    for (const KeptFile& k : kept_files_) {
        if (!k.input) {
            const bool same_writer = k.unit > 0 ? k.unit == unit : !asked_by.empty() && k.what == asked_by;
            if (same_writer) continue;
        }
        // A file that did not exist when its identity was taken may have
        // been made since, by this name or another path to it.
        const bool same_file =
            identity_of_no_file(k.identity) ? file_identity(k.name) == identity : k.identity == identity;
        if (same_file) return shared_file_refusal(name, k.name, k.what, k.input);
    }
    for (const int other : open_units()) {
        if (other == unit || identity_of_unit(other) != identity) continue;
        return shared_file_refusal(name, name_of(other), "OPEN ON UNIT " + std::to_string(other),
                                   action_of(other) == FileAction::Read);
    }
    return {};
}

}  // namespace vld
