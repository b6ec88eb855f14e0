// Construction of the dependency graph: nodes and edges from the rules of
// either flavour, strongly connected components (iterative Tarjan), their
// processing order, Tamsel's ordering, the exit/recursive split of the rules,
// constraint attachment and the component properties.
#include "analysis/depgraph.hpp"

#include "program/aggregate.hpp"
#include "program/predicate.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace qor {

namespace {

using EDGE = std::pair<uint32_t, uint32_t>;
constexpr uint32_t UNVISITED = UINT32_MAX;

// Compressed adjacency: the successors of v are succ[start[v], start[v + 1]),
// in the order in which the edges were listed.
struct ADJACENCY {
    std::vector<uint32_t> start;
    std::vector<uint32_t> succ;
};

ADJACENCY compress(uint32_t nodeCount, const std::vector<EDGE>& edges) {
    ADJACENCY adjacency;
    adjacency.start.assign(nodeCount + 1, 0);
    for (const EDGE& edge : edges)
        ++adjacency.start[edge.first + 1];
    for (uint32_t v = 0; v < nodeCount; ++v)
        adjacency.start[v + 1] += adjacency.start[v];
    adjacency.succ.resize(edges.size());
    std::vector<uint32_t> fill(adjacency.start.begin(), adjacency.start.end() - 1);
    for (const EDGE& edge : edges)
        adjacency.succ[fill[edge.first]++] = edge.second;
    return adjacency;
}

// Tarjan's strongly connected components with an explicit stack, so that the
// depth of a dependency chain costs heap, not call stack. Roots are tried in
// increasing node id (only nodes with `occurs` set, when given), successors in
// adjacency order. Components are numbered in order of completion; nodes not
// tried get -1. Returns the number of components.
//
// When `recorded` is given, it receives the inter-component edges that the
// search meets in a way that keeps every dependency between components
// reachable: tree edges into a component root, and edges into an already
// completed component discovered before the current low-link.
uint32_t stronglyConnectedComponents(const ADJACENCY& graph, const std::vector<uint8_t>* occurs,
                                     std::vector<int32_t>& component, std::vector<EDGE>* recorded) {
    const auto nodeCount = static_cast<uint32_t>(graph.start.size() - 1);
    component.assign(nodeCount, -1);
    std::vector<uint32_t> discovery(nodeCount, UNVISITED);
    std::vector<uint32_t> lowLink(nodeCount);
    std::vector<uint32_t> next(nodeCount); // the next adjacency position to look at
    std::vector<uint8_t> onStack(nodeCount, 0);
    std::vector<uint32_t> stack;     // Tarjan's stack of open nodes
    std::vector<uint32_t> callStack; // the depth-first path
    uint32_t counter = 0;
    uint32_t componentCount = 0;

    auto discover = [&](uint32_t v) {
        discovery[v] = lowLink[v] = counter++;
        next[v] = graph.start[v];
        stack.push_back(v);
        onStack[v] = 1;
        callStack.push_back(v);
    };

    for (uint32_t root = 0; root < nodeCount; ++root) {
        if (discovery[root] != UNVISITED || (occurs && !(*occurs)[root])) continue;
        discover(root);
        while (!callStack.empty()) {
            const uint32_t v = callStack.back();
            if (next[v] < graph.start[v + 1]) {
                const uint32_t w = graph.succ[next[v]++];
                if (discovery[w] == UNVISITED) {
                    discover(w);
                } else if (onStack[w]) {
                    lowLink[v] = std::min(lowLink[v], discovery[w]);
                } else if (recorded && discovery[w] < lowLink[v]) {
                    recorded->emplace_back(v, w);
                }
                continue;
            }
            callStack.pop_back();
            const bool isRoot = lowLink[v] == discovery[v];
            if (isRoot) {
                uint32_t member;
                do {
                    member = stack.back();
                    stack.pop_back();
                    onStack[member] = 0;
                    component[member] = static_cast<int32_t>(componentCount);
                } while (member != v);
                ++componentCount;
            }
            if (callStack.empty()) continue;
            const uint32_t parent = callStack.back();
            if (isRoot) {
                if (recorded) recorded->emplace_back(parent, v);
            } else {
                lowLink[parent] = std::min(lowLink[parent], lowLink[v]);
            }
        }
    }
    return componentCount;
}

// Lists `count` items by group (groups in increasing number) and, inside a
// group, by item number, ascending or descending; returns for each item the
// number (count - 1 - position in that listing).
std::vector<uint32_t> reverseGroupListing(const std::vector<int32_t>& groupOf, uint32_t count,
                                          uint32_t groupCount, bool descendingInGroup) {
    std::vector<uint32_t> groupStart(groupCount + 1, 0);
    for (uint32_t c = 0; c < count; ++c)
        ++groupStart[static_cast<uint32_t>(groupOf[c]) + 1];
    for (uint32_t g = 0; g < groupCount; ++g)
        groupStart[g + 1] += groupStart[g];
    std::vector<uint32_t> listing(count);
    std::vector<uint32_t> fill(groupStart.begin(), groupStart.end() - 1);
    for (uint32_t c = 0; c < count; ++c)
        listing[fill[static_cast<uint32_t>(groupOf[c])]++] = c;
    if (descendingInGroup) {
        for (uint32_t g = 0; g < groupCount; ++g)
            std::reverse(listing.begin() + groupStart[g], listing.begin() + groupStart[g + 1]);
    }
    std::vector<uint32_t> number(count);
    for (uint32_t position = 0; position < count; ++position)
        number[listing[position]] = count - 1 - position;
    return number;
}

// Connected components of the undirected graph over `count` items given by
// `edges`, numbered in order of their smallest item (the order in which a
// depth-first search with roots in increasing number completes them).
uint32_t undirectedGroups(uint32_t count, const std::vector<EDGE>& edges,
                          std::vector<int32_t>& groupOf) {
    std::vector<EDGE> both;
    both.reserve(2 * edges.size());
    for (const EDGE& edge : edges) {
        both.push_back(edge);
        both.emplace_back(edge.second, edge.first);
    }
    const ADJACENCY graph = compress(count, both);
    groupOf.assign(count, -1);
    std::vector<uint32_t> pending;
    uint32_t groupCount = 0;
    for (uint32_t root = 0; root < count; ++root) {
        if (groupOf[root] >= 0) continue;
        groupOf[root] = static_cast<int32_t>(groupCount);
        pending.push_back(root);
        while (!pending.empty()) {
            const uint32_t v = pending.back();
            pending.pop_back();
            for (uint32_t i = graph.start[v]; i < graph.start[v + 1]; ++i) {
                const uint32_t w = graph.succ[i];
                if (groupOf[w] >= 0) continue;
                groupOf[w] = static_cast<int32_t>(groupCount);
                pending.push_back(w);
            }
        }
        ++groupCount;
    }
    return groupCount;
}

// The node a non-ground literal's atom stands for: its predicate, or for an
// aggregate the predicate of the first literal of its conjunction (a single
// auxiliary atom after normalisation).
const ATOM& nodeAtom(const ATOM& atom) {
    if (atom.isAggregate()) {
        const BODY& conjunction = atom.aggregate().fn().conjunction;
        if (!conjunction.empty()) return conjunction.literals().front().atom;
    }
    return atom;
}

bool isAggregateAtom(GROUND_ATOM atom) {
    return atom < atomTable.size() && atomTable.atomOf(atom).isAggregate();
}

} // namespace

// Gathers nodes and edges rule by rule, then computes everything else in
// finish(). Shared by both flavours: from here on a node is just an id.
struct DEPGRAPH::Builder {
    struct BODY_ENTRY {
        uint32_t node;
        bool negative;
        bool aggregate;
    };

    DEPGRAPH& graph;
    const bool withNegationDisjunction;
    std::vector<uint8_t> occurs;
    std::vector<EDGE> edges;         // adjacency, in insertion order
    std::vector<EDGE> negativeEdges; // (body node, head node) of negated literals
    // Per rule: head nodes, and the nodes of positive non-aggregate body literals.
    std::vector<uint32_t> headStart{0};
    std::vector<uint32_t> heads;
    std::vector<uint32_t> positiveStart{0};
    std::vector<uint32_t> positives;
    std::vector<uint8_t> selfRecursive;
    // Per constraint: the nodes of its literals and their negation flags.
    std::vector<uint32_t> literalStart{0};
    std::vector<uint32_t> literalNodes;
    std::vector<uint8_t> literalNegative;

    std::vector<uint32_t> currentHeads;  // scratch of the rule being added
    std::vector<BODY_ENTRY> currentBody; // scratch of the rule being added

    // `tableSize`: the number of ids of the atom or predicate table.
    Builder(DEPGRAPH& g, uint32_t tableSize)
        : graph(g), withNegationDisjunction(g.flags_ & DEPGRAPH_NEGATION_DISJUNCTION),
          occurs(tableSize, 0) {}

    // Ids beyond the table (rules not made of registered atoms) widen the graph.
    void touch(uint32_t node) {
        if (node >= occurs.size()) occurs.resize(node + 1, 0);
    }
    // Marks the node as occurring; true when it is new.
    bool registerNode(uint32_t node) {
        touch(node);
        if (occurs[node]) return false;
        occurs[node] = 1;
        return true;
    }

    void head(uint32_t node) {
        registerNode(node);
        currentHeads.push_back(node);
    }
    void bodyLiteral(uint32_t node, bool negative, bool aggregate) {
        registerNode(node);
        currentBody.push_back({node, negative, aggregate});
    }
    // Adds the edges of the rule whose head and body were just given; the
    // order of insertion is the order of the adjacency lists.
    void endRule(bool isSelfRecursive) {
        if (withNegationDisjunction) {
            for (size_t i = 0; i < currentHeads.size(); ++i) {
                for (size_t j = i + 1; j < currentHeads.size(); ++j) {
                    edges.emplace_back(currentHeads[i], currentHeads[j]);
                    edges.emplace_back(currentHeads[j], currentHeads[i]);
                }
            }
        }
        for (const BODY_ENTRY& literal : currentBody) {
            for (uint32_t headNode : currentHeads) {
                if (!literal.negative || literal.aggregate || withNegationDisjunction)
                    edges.emplace_back(literal.node, headNode);
                if (literal.negative) negativeEdges.emplace_back(literal.node, headNode);
            }
            if (!literal.negative && !literal.aggregate) positives.push_back(literal.node);
        }
        heads.insert(heads.end(), currentHeads.begin(), currentHeads.end());
        headStart.push_back(static_cast<uint32_t>(heads.size()));
        positiveStart.push_back(static_cast<uint32_t>(positives.size()));
        selfRecursive.push_back(isSelfRecursive);
        currentHeads.clear();
        currentBody.clear();
    }
    // An edge that belongs to no head/body pair (ground aggregate elements).
    void edge(uint32_t from, uint32_t to) {
        touch(from);
        touch(to);
        edges.emplace_back(from, to);
    }

    void constraintLiteral(uint32_t node, bool negative) {
        literalNodes.push_back(node);
        literalNegative.push_back(negative);
    }
    void endConstraint() { literalStart.push_back(static_cast<uint32_t>(literalNodes.size())); }

    void finish();
    void orderComponents(std::vector<EDGE>& recorded);
    void applyTamsel(const std::vector<EDGE>& recorded);
    void renumber(const std::vector<uint32_t>& number);
    void collectMembers();
    void partitionRules();
    void attachConstraints();
    void summarise();

    uint32_t componentCount = 0;
};

void DEPGRAPH::Builder::finish() {
    graph.nodeCount_ = static_cast<uint32_t>(occurs.size());
    ADJACENCY adjacency = compress(graph.nodeCount_, edges);
    edges = {};

    std::vector<EDGE> recorded;
    componentCount = stronglyConnectedComponents(adjacency, &occurs, graph.component_, &recorded);
    graph.successorStart_ = std::move(adjacency.start);
    graph.successors_ = std::move(adjacency.succ);

    orderComponents(recorded);
    if (graph.flags_ & DEPGRAPH_TAMSEL) applyTamsel(recorded);
    collectMembers();
    partitionRules();
    attachConstraints();
    summarise();
}

// Groups components that are joined by a dependency (the recorded edges, in
// either direction) and numbers them so that, within a group, a component
// comes after those that it uses (Tarjan completes users first), while the
// components of unrelated parts of the program stay together.
void DEPGRAPH::Builder::orderComponents(std::vector<EDGE>& recorded) {
    std::vector<EDGE> componentEdges;
    componentEdges.reserve(recorded.size());
    for (const EDGE& edge : recorded) {
        componentEdges.emplace_back(static_cast<uint32_t>(graph.component_[edge.first]),
                                    static_cast<uint32_t>(graph.component_[edge.second]));
    }
    std::vector<int32_t> groupOf;
    const uint32_t groupCount = undirectedGroups(componentCount, componentEdges, groupOf);
    renumber(reverseGroupListing(groupOf, componentCount, groupCount, false));
}

// Tamsel's ordering: between components that depend on each other only
// negatively, the one used under "not" is moved first. Negative edges are
// taken one per pair of components; together with the positive dependencies
// they may close cycles, whose components keep their relative order.
void DEPGRAPH::Builder::applyTamsel(const std::vector<EDGE>& recorded) {
    std::vector<EDGE> componentEdges;
    std::unordered_set<uint64_t> added; // membership only; order comes from componentEdges
    auto key = [](uint32_t from, uint32_t to) { return (uint64_t{from} << 32) | to; };
    for (const EDGE& edge : negativeEdges) {
        const auto from = static_cast<uint32_t>(graph.component_[edge.first]);
        const auto to = static_cast<uint32_t>(graph.component_[edge.second]);
        if (from == to || added.count(key(from, to)) || added.count(key(to, from))) continue;
        added.insert(key(from, to));
        componentEdges.emplace_back(from, to);
    }
    if (componentEdges.empty()) return;
    for (const EDGE& edge : recorded) {
        componentEdges.emplace_back(static_cast<uint32_t>(graph.component_[edge.first]),
                                    static_cast<uint32_t>(graph.component_[edge.second]));
    }
    std::vector<int32_t> groupOf;
    const uint32_t groupCount = stronglyConnectedComponents(
        compress(componentCount, componentEdges), nullptr, groupOf, nullptr);
    renumber(reverseGroupListing(groupOf, componentCount, groupCount, true));
}

void DEPGRAPH::Builder::renumber(const std::vector<uint32_t>& number) {
    for (int32_t& c : graph.component_) {
        if (c >= 0) c = static_cast<int32_t>(number[static_cast<uint32_t>(c)]);
    }
}

void DEPGRAPH::Builder::collectMembers() {
    graph.memberStart_.assign(componentCount + 1, 0);
    for (int32_t c : graph.component_) {
        if (c >= 0) ++graph.memberStart_[static_cast<uint32_t>(c) + 1];
    }
    for (uint32_t c = 0; c < componentCount; ++c)
        graph.memberStart_[c + 1] += graph.memberStart_[c];
    graph.members_.resize(graph.memberStart_[componentCount]);
    std::vector<uint32_t> fill(graph.memberStart_.begin(), graph.memberStart_.end() - 1);
    for (uint32_t node = 0; node < graph.nodeCount_; ++node) {
        const int32_t c = graph.component_[node];
        if (c >= 0) graph.members_[fill[static_cast<uint32_t>(c)]++] = node;
    }
}

// Files every rule under each distinct component of its head atoms, as an
// exit rule or, when a positive non-aggregate body literal lies in that
// component, as a recursive rule. Also sets the self-recursive flag, and the
// disjunctive flag where two head atoms of one rule share a component.
void DEPGRAPH::Builder::partitionRules() {
    struct FILING {
        uint32_t component;
        uint32_t rule;
        bool recursive;
    };
    std::vector<FILING> filings;
    std::vector<uint32_t> headStamp(componentCount, UINT32_MAX); // last rule seen per component
    std::vector<uint32_t> bodyStamp(componentCount, UINT32_MAX);
    graph.flagsOf_.assign(componentCount, 0);
    const auto ruleCount = static_cast<uint32_t>(selfRecursive.size());
    for (uint32_t r = 0; r < ruleCount; ++r) {
        for (uint32_t i = positiveStart[r]; i < positiveStart[r + 1]; ++i)
            bodyStamp[static_cast<uint32_t>(graph.component_[positives[i]])] = r;
        for (uint32_t i = headStart[r]; i < headStart[r + 1]; ++i) {
            const auto c = static_cast<uint32_t>(graph.component_[heads[i]]);
            if (headStamp[c] == r) {
                graph.flagsOf_[c] |= DISJUNCTIVE;
                continue;
            }
            headStamp[c] = r;
            filings.push_back({c, r, bodyStamp[c] == r});
            if (selfRecursive[r]) graph.flagsOf_[c] |= SELF_RECURSIVE;
        }
    }

    graph.ruleStart_.assign(componentCount + 1, 0);
    graph.ruleMark_.assign(componentCount, 0);
    for (const FILING& filing : filings) {
        ++graph.ruleStart_[filing.component + 1];
        if (!filing.recursive) ++graph.ruleMark_[filing.component];
    }
    for (uint32_t c = 0; c < componentCount; ++c) {
        graph.ruleStart_[c + 1] += graph.ruleStart_[c];
        graph.ruleMark_[c] += graph.ruleStart_[c];
    }
    graph.ruleIds_.resize(filings.size());
    std::vector<uint32_t> exitFill(graph.ruleStart_.begin(), graph.ruleStart_.end() - 1);
    std::vector<uint32_t> recursiveFill(graph.ruleMark_);
    for (const FILING& filing : filings) {
        uint32_t& slot =
            filing.recursive ? recursiveFill[filing.component] : exitFill[filing.component];
        graph.ruleIds_[slot++] = filing.rule;
    }
}

// A constraint goes to the highest component among its literals; a positive
// literal outside the graph can never be true, so such a constraint is
// attached nowhere. Negated literals outside the graph are always true and
// do not matter.
void DEPGRAPH::Builder::attachConstraints() {
    std::vector<EDGE> attached; // (component, constraint)
    const auto constraintCount = static_cast<uint32_t>(literalStart.size() - 1);
    for (uint32_t k = 0; k < constraintCount; ++k) {
        int32_t highest = -1;
        bool skipped = false;
        for (uint32_t i = literalStart[k]; i < literalStart[k + 1]; ++i) {
            const int32_t c = graph.componentOf(literalNodes[i]);
            if (c >= 0) {
                highest = std::max(highest, c);
            } else if (!literalNegative[i]) {
                skipped = true;
                break;
            }
        }
        if (!skipped && highest >= 0) attached.emplace_back(static_cast<uint32_t>(highest), k);
    }
    graph.constraintStart_.assign(componentCount + 1, 0);
    for (const EDGE& entry : attached)
        ++graph.constraintStart_[entry.first + 1];
    for (uint32_t c = 0; c < componentCount; ++c)
        graph.constraintStart_[c + 1] += graph.constraintStart_[c];
    graph.constraintIds_.resize(attached.size());
    std::vector<uint32_t> fill(graph.constraintStart_.begin(), graph.constraintStart_.end() - 1);
    for (const EDGE& entry : attached)
        graph.constraintIds_[fill[entry.first]++] = entry.second;
}

void DEPGRAPH::Builder::summarise() {
    for (const EDGE& edge : negativeEdges) {
        const int32_t c = graph.component_[edge.first];
        if (c == graph.component_[edge.second])
            graph.flagsOf_[static_cast<uint32_t>(c)] |= UNSTRATIFIED;
    }
    for (uint32_t c = 0; c < componentCount; ++c) {
        graph.isCyclic_ = graph.isCyclic_ || graph.cyclic(c);
        graph.isHCF_ = graph.isHCF_ && graph.hcf(c);
        graph.isStronglyHCF_ = graph.isStronglyHCF_ && graph.stronglyHcf(c);
        graph.isStratified_ = graph.isStratified_ && !graph.unstratified(c);
        graph.isDisjunctive_ = graph.isDisjunctive_ || graph.disjunctive(c);
    }
}

DEPGRAPH::DEPGRAPH(std::span<const RULE> rules, std::span<const CONSTRAINT> constraints,
                   unsigned flags)
    : flags_(flags), ground_(false), rules_(rules), constraints_(constraints) {
    Builder builder(*this, predicateTable.size());
    representative_.assign(predicateTable.size(), nullptr);
    const bool byPredicate = flags & DEPGRAPH_PREDICATES;
    auto sameNode = [byPredicate](const ATOM& body, const ATOM& head) {
        return byPredicate ? body.predicate() == head.predicate() : body == head;
    };
    auto registerAtom = [&](const ATOM& atom) {
        const ATOM& represented = nodeAtom(atom);
        const uint32_t node = represented.predicate();
        if (builder.registerNode(node)) {
            representative_[node] = &represented;
        }
        return node;
    };
    for (const RULE& rule : rules) {
        for (const ATOM& atom : rule.head())
            builder.head(registerAtom(atom));
        bool isSelfRecursive = false;
        if (const BODY* body = rule.body()) {
            for (const LITERAL& literal : *body) {
                builder.bodyLiteral(registerAtom(literal.atom), literal.negative,
                                    literal.atom.isAggregate());
                for (const ATOM& atom : rule.head())
                    isSelfRecursive = isSelfRecursive || sameNode(literal.atom, atom);
            }
        }
        builder.endRule(isSelfRecursive);
    }
    for (const CONSTRAINT& constraint : constraints) {
        for (const LITERAL& literal : constraint.body)
            builder.constraintLiteral(nodeAtom(literal.atom).predicate(), literal.negative);
        builder.endConstraint();
    }
    builder.finish();
}

DEPGRAPH::DEPGRAPH(std::span<const GROUND_RULE> rules,
                   std::span<const GROUND_CONSTRAINT> constraints, unsigned flags)
    : DEPGRAPH(
          [&] {
              std::vector<const GROUND_RULE*> pointers;
              pointers.reserve(rules.size());
              for (const GROUND_RULE& rule : rules)
                  pointers.push_back(&rule);
              return pointers;
          }(),
          constraints, flags) {}

DEPGRAPH::DEPGRAPH(std::vector<const GROUND_RULE*> rules,
                   std::span<const GROUND_CONSTRAINT> constraints, unsigned flags)
    : flags_(flags), ground_(true), groundRules_(std::move(rules)),
      groundConstraints_(constraints) {
    Builder builder(*this, atomTable.size());
    for (const GROUND_RULE* rule : groundRules_) {
        for (GROUND_ATOM atom : rule->head)
            builder.head(atom);
        bool isSelfRecursive = false;
        if (rule->body) {
            for (const GROUND_LITERAL& literal : rule->body->literals) {
                builder.bodyLiteral(literal.atom, literal.negative, isAggregateAtom(literal.atom));
                isSelfRecursive = isSelfRecursive || std::find(rule->head.begin(), rule->head.end(),
                                                               literal.atom) != rule->head.end();
            }
        }
        builder.endRule(isSelfRecursive);
        if (!rule->body) continue;
        // The aggregate's atom depends on every atom of its ground set.
        for (const GROUND_LITERAL& literal : rule->body->literals) {
            if (!isAggregateAtom(literal.atom)) continue;
            const AGGREGATE_SET* set = atomTable.atomOf(literal.atom).aggregate().fn().groundSet();
            if (!set) continue;
            for (const AGGREGATE_ELEMENT& element : *set)
                builder.edge(element.atom, literal.atom);
        }
    }
    for (const GROUND_CONSTRAINT& constraint : constraints) {
        for (const GROUND_LITERAL& literal : constraint.body.literals)
            builder.constraintLiteral(literal.atom, literal.negative);
        builder.endConstraint();
    }
    builder.finish();
}

} // namespace qor
