// The dependency-graph listing and the --depgraph output.
#include "analysis/depgraph.hpp"

#include "program/predicate.hpp"
#include "program/store.hpp"

#include <ostream>

namespace qor {

namespace {

// Writes a readable dump of dependency graphs to a stream. printDependencyGraphs builds four
// temporary graphs, nonground then ground, each with and without negation and disjunction, and
// printSection puts a title before each one's print. That method writes a summary, the occurring
// nodes, an adjacency matrix and then the components with their rules and constraints. The graph's
// flags and ground_ decide which properties appear and how nodes, rules and constraints are
// rendered.
const char* truth(bool value) {
    return value ? "true" : "false";
}

void printSection(std::ostream& out, const char* graph, const char* mode,
                  const DEPGRAPH& depgraph) {
    out << graph << mode << " negations and disjunctions:\n\n";
    depgraph.print(out);
    out << "\n\n";
}

} // namespace

void DEPGRAPH::printNode(std::ostream& out, uint32_t node) const {
    if (ground_) {
        printGroundAtom(out, node);
    } else {
        representative_[node]->print(out);
    }
}

// In a nonground predicate graph the node id is itself an index into predicateTable, so the bare
// name is printed; otherwise this falls back to printNode.
void DEPGRAPH::printMember(std::ostream& out, uint32_t node) const {
    if (!ground_ && (flags_ & DEPGRAPH_PREDICATES)) {
        out << predicateTable.name(node);
    } else {
        printNode(out, node);
    }
}

void DEPGRAPH::print(std::ostream& out) const {
    const bool withNegationDisjunction = flags_ & DEPGRAPH_NEGATION_DISJUNCTION;
    out << "DEPGRAPH: (" << nodeCount_ << " atoms, " << componentCount() << " components)\n";
    if (!withNegationDisjunction) {
        out << "DEPGRAPH::isCyclic() : " << truth(isCyclic_) << "\n";
        out << "DEPGRAPH::isHCF() : " << truth(isHCF_) << "\n";
        out << "DEPGRAPH::isStronglyHCF() : " << truth(isStronglyHCF_) << "\n";
    }

    out << "\n";
    for (uint32_t node = 0; node < nodeCount_; ++node) {
        // Ids that do not occur are skipped only here; the matrix below still has a row and a
        // column for them, so its columns may not line up with this list.
        if (!occurs(node)) continue;
        printNode(out, node);
        out << " ";
    }
    out << "\n";

    // One row per node id: how many adjacency entries lead to each id.
    std::vector<uint32_t> row(nodeCount_, 0);
    for (uint32_t node = 0; node < nodeCount_; ++node) {
        // Successors of a node fill the half-open range up to the next node's start, so
        // successorStart_ needs nodeCount_ + 1 entries. With three nodes and successors 1, 1 the
        // row reads "0 2 0".
        for (uint32_t i = successorStart_[node]; i < successorStart_[node + 1]; ++i)
            ++row[successors_[i]];
        for (uint32_t& count : row) {
            out << count << " ";
            // Zeroed while printing so that the one vector serves the next node.
            count = 0;
        }
        out << "\n";
    }
    out << "\n";

    for (uint32_t c = 0; c < componentCount(); ++c) {
        // Shown from 1, while the accessors take c from 0.
        out << "COMPONENT " << c + 1 << ":";
        if (withNegationDisjunction) {
            out << (unstratified(c) ? "  not stratified" : "  stratified")
                << (disjunctive(c) ? "  disjunctive" : "  not disjunctive");
        } else {
            out << (hcf(c) ? "  hcf" : "  not hcf")
                << (stronglyHcf(c) ? "  strongly hcf" : "  not strongly hcf")
                << (cyclic(c) ? "  cyclic" : "  acyclic");
        }
        out << "\n   { ";
        const char* separator = "";
        for (uint32_t node : members(c)) {
            out << separator;
            printMember(out, node);
            separator = " , ";
        }
        out << " }\n";
        for (uint32_t r : rules(c)) {
            out << "   ";
            if (ground_) {
                // The qualification is needed: inside this member, a plain print would find
                // DEPGRAPH::print and hide the free function.
                qor::print(out, groundRule(r));
            } else {
                rule(r).print(out);
            }
            out << "\n";
        }
        for (uint32_t k : constraints(c)) {
            out << "   ";
            if (ground_) {
                qor::print(out, groundConstraint(k));
            } else {
                constraint(k).print(out);
            }
            out << "\n";
        }
    }
}

void printDependencyGraphs(std::ostream& out) {
    out << "The nonground DG without negation and disjunction uses Tamsel's ordering.\n";
    // The temporary graph lives until the call returns, which is long enough for the reference
    // printSection takes.
    printSection(out, "DG ", "with",
                 DEPGRAPH(program.rules, program.constraints,
                          DEPGRAPH_PREDICATES | DEPGRAPH_NEGATION_DISJUNCTION));
    printSection(
        out, "DG ", "without",
        DEPGRAPH(program.rules, program.constraints, DEPGRAPH_PREDICATES | DEPGRAPH_TAMSEL));
    printSection(
        out, "GDG ", "with",
        DEPGRAPH(groundProgram.rules, groundProgram.constraints, DEPGRAPH_NEGATION_DISJUNCTION));
    printSection(out, "GDG ", "without",
                 DEPGRAPH(groundProgram.rules, groundProgram.constraints, 0));
}

} // namespace qor
