/*
 * Checks how a DEPGRAPH splits predicates or ground atoms into components, orders them, and files
 * rules and constraints under them. A nonground test reads program text into the global tables,
 * builds a graph from the global rules and constraints under chosen flags, and compares components
 * rendered as short strings with expected ones. The ground tests fill the atom table and ground
 * program by hand instead. The state is global, so tables must be reset before a program is
 * loaded, and the program loaded before a graph is built from it.
 */
#include "analysis/depgraph.hpp"

#include "common/global_tables.hpp"
#include "driver/options.hpp"
#include "driver/report.hpp"
#include "grounding/ground_program.hpp"
#include "input/builder.hpp"
#include "input/reader.hpp"
#include "program/aggregate.hpp"
#include "program/predicate.hpp"
#include "program/store.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace qor {
namespace {

// Every test starts from empty global tables, so predicate and atom numbers
// do not depend on other tests.
class DepgraphTest : public ::testing::Test {
  protected:
    void SetUp() override { test::resetGlobalTables(); }

    // Stays void because ASSERT_EQ returns from the enclosing function. A failed assertion
    // therefore leaves only read(); the calling test is marked failed but runs on.
    static void read(std::string_view text) {
        ASSERT_EQ(readProgramText(text), PARSE_OK) << text;
        ASSERT_EQ(inputPosition.parserErrors, 0u) << text;
    }

    // Builds from whatever the global program holds at the moment of the call, so read() or direct
    // additions to program.rules must come first.
    static DEPGRAPH graph(unsigned flags) {
        return DEPGRAPH(program.rules, program.constraints, flags);
    }
};

std::string memberNames(const DEPGRAPH& g, uint32_t c) {
    std::string names = "{";
    for (uint32_t node : g.members(c)) {
        // A size above 1 means a name already follows the opening brace, so the comma goes between
        // names only: "{p,q}".
        if (names.size() > 1) names += ",";
        names += predicateTable.name(node);
    }
    return names + "}";
}

// Components in order, each as its members followed by the letters of its
// properties: c cyclic, h hcf, s strongly hcf, u unstratified, d disjunctive.
std::string summary(const DEPGRAPH& g) {
    // For "a v b :- c. c :- a." without negation edges this gives "{a,c}chs {b}hs": position in
    // the string is the component number, so comparing it tests the order as well as the
    // properties.
    std::string out;
    for (uint32_t c = 0; c < g.componentCount(); ++c) {
        if (c > 0) out += " ";
        out += memberNames(g, c);
        if (g.cyclic(c)) out += "c";
        if (g.hcf(c)) out += "h";
        if (g.stronglyHcf(c)) out += "s";
        if (g.unstratified(c)) out += "u";
        if (g.disjunctive(c)) out += "d";
    }
    return out;
}

// An empty list gives the empty string, which is how the tests state that a component has no rules
// or constraints of a kind.
std::string numbers(std::span<const uint32_t> list) {
    std::string out;
    for (uint32_t n : list) {
        if (!out.empty()) out += ' ';
        out += std::to_string(n);
    }
    return out;
}

// PLAIN leaves out dependencies through "not" and between head atoms, WITH adds both as edges, and
// TAMSEL leaves them out as edges but lets negation influence the order of components.
constexpr unsigned PLAIN = DEPGRAPH_PREDICATES;
constexpr unsigned WITH = DEPGRAPH_PREDICATES | DEPGRAPH_NEGATION_DISJUNCTION;
constexpr unsigned TAMSEL = DEPGRAPH_PREDICATES | DEPGRAPH_TAMSEL;

// `components` is in the form summary() returns. The three flags describe the whole graph: in the
// table, isCyclic holds exactly when some component has c, while isHCF and isStronglyHCF hold
// exactly when no component lacks h or s. The empty program therefore expects false, true, true.
struct OrderCase {
    const char* program;
    unsigned flags;
    const char* components;
    bool isCyclic, isHCF, isStronglyHCF;
};

TEST_F(DepgraphTest, ComponentsTheirOrderAndProperties) {
    const OrderCase cases[] = {
        {"", PLAIN, "", false, true, true},
        {"p :- q. q :- p.", PLAIN, "{p,q}chs", true, true, true},
        // b lies outside the cycle of a and c, so the disjunction closes no head cycle.
        {"a v b :- c. c :- a.", PLAIN, "{a,c}chs {b}hs", true, true, true},
        {"a v b :- c. c :- a. a :- b.", PLAIN, "{a,b,c}cd", true, false, false},
        {"p(X) :- p(Y), q(X,Y).", PLAIN, "{q}hs {p}ch", true, true, false},
        // Two head atoms of one predicate: a disjunctive edge inside the component.
        {"p(X) v p(Y) :- q(X,Y).", PLAIN, "{q}hs {p}hsd", false, true, true},
        {"p(X) v p(Y) :- q(X,Y). q(X,Y) :- p(X), p(Y).", PLAIN, "{p,q}cd", true, false, false},
        // Unrelated parts keep together; users come after what they use.
        {"a :- b. c :- d.", PLAIN, "{d}hs {c}hs {b}hs {a}hs", false, true, true},
        {"a :- not b. b :- not a.", WITH, "{a,b}chsu", true, true, true},
        {"a :- not b. b :- not a.", PLAIN, "{b}hs {a}hs", false, true, true},
        {"a :- not b. b :- not a.", TAMSEL, "{b}hs {a}hs", false, true, true},
        // Tamsel's ordering moves x, used under "not" by y, before y.
        {"x :- z. y :- not x.", PLAIN, "{y}hs {z}hs {x}hs", false, true, true},
        {"x :- z. y :- not x.", TAMSEL, "{z}hs {x}hs {y}hs", false, true, true},
        {"x :- z. y :- not x.", WITH, "{z}hs {x}hs {y}hs", false, true, true},
        // A negative dependency against a positive one closes a cycle: order kept.
        {"x :- y. y :- not x.", TAMSEL, "{y}hs {x}hs", false, true, true},
        {"x :- y. y :- not x.", WITH, "{x,y}chsu", true, true, true},
    };
    for (const OrderCase& test : cases) {
        // GoogleTest runs SetUp() once for the whole test, not per case. Without this call the
        // rules of earlier cases would still be in the tables and join the next graph.
        SetUp();
        read(test.program);
        const DEPGRAPH g = graph(test.flags);
        SCOPED_TRACE(std::string(test.program) + " flags " + std::to_string(test.flags));
        EXPECT_EQ(summary(g), test.components);
        EXPECT_EQ(g.isCyclic(), test.isCyclic);
        EXPECT_EQ(g.isHCF(), test.isHCF);
        EXPECT_EQ(g.isStronglyHCF(), test.isStronglyHCF);
        // componentOf() must be the inverse of members(). It is signed because nodes outside the
        // graph get -1, hence the cast.
        for (uint32_t c = 0; c < g.componentCount(); ++c) {
            for (uint32_t node : g.members(c))
                EXPECT_EQ(g.componentOf(node), static_cast<int32_t>(c));
        }
    }
}

// Checks the order rule by rule instead of against a fixed listing. Equality is allowed because
// recursion puts head and body into one component, as in the second rule for t.
TEST_F(DepgraphTest, UsedComponentsComeFirst) {
    read("t(X,Y) :- e(X,Y). t(X,Y) :- t(X,Z), e(Z,Y). r(X) :- t(X,X), not s(X). s(X) :- u(X). "
         "u(X) :- not r(X), v(X). w :- r(a).");
    for (unsigned flags : {PLAIN, WITH, TAMSEL}) {
        const DEPGRAPH g = graph(flags);
        for (const RULE& rule : program.rules) {
            for (const ATOM& head : rule.head()) {
                for (const LITERAL& literal : *rule.body()) {
                    // Without negation edges a negated literal demands no order. The program could
                    // not meet such a demand anyway: r needs s under "not", s needs u, and u needs
                    // r under "not", which is a cycle unless all three share a component, as they
                    // do under WITH.
                    if (literal.negative && !(flags & DEPGRAPH_NEGATION_DISJUNCTION)) continue;
                    EXPECT_LE(g.componentOf(literal.atom.predicate()),
                              g.componentOf(head.predicate()))
                        << rule << " flags " << flags;
                }
            }
        }
    }
}

// Rules are numbered from 0 in the order of the text, and the lists hold these numbers.
TEST_F(DepgraphTest, ExitRulesPrecedeRecursiveRulesInEachHeadComponent) {
    read("p(X) :- q(X). "
         "p(X) :- p(Y), r(X,Y). "
         "s(X) v p(X) :- p(X). "
         "p(X) :- not p(X), q(X).");
    const DEPGRAPH g = graph(TAMSEL);
    const auto p = static_cast<uint32_t>(g.componentOf(predicateTable.lookup("p")));
    const auto s = static_cast<uint32_t>(g.componentOf(predicateTable.lookup("s")));
    // Rule 3 mentions p in its body only under "not", which does not make it recursive, so it
    // joins rule 0 among the exit rules.
    EXPECT_EQ(numbers(g.exitRules(p)), "0 3");
    EXPECT_EQ(numbers(g.recursiveRules(p)), "1 2");
    // rules() gives the exit rules first and the recursive ones after them, each group in text
    // order, so rule 3 comes before rule 1.
    EXPECT_EQ(numbers(g.rules(p)), "0 3 1 2");
    // The rule is filed under both of its head components; in s's it is an exit rule.
    EXPECT_EQ(numbers(g.exitRules(s)), "2");
    EXPECT_EQ(numbers(g.recursiveRules(s)), "");
    EXPECT_TRUE(g.selfRecursive(p));
    // The disjunctive rule has only one head atom in p's component, as s lies in another, so it
    // does not make the component disjunctive.
    EXPECT_FALSE(g.disjunctive(p));
}

TEST_F(DepgraphTest, AggregateLiteralsStandForTheirConjunction) {
    // The reader puts the first conjunction into an auxiliary rule (rule 0).
    read("p(X) :- q(X), #count{Y : r(X,Y)} > 1. r(X,Y) :- p(X), s(Y). "
         ":- #count{Y : r(Y,Y)} > 2.");
    // The numbers below depend on this count: rule 0 is the auxiliary rule, rule 1 defines p and
    // rule 2 defines r. It is an ASSERT because the later checks would mean nothing with another
    // numbering.
    ASSERT_EQ(program.rules.size(), 3u);
    const DEPGRAPH g = graph(TAMSEL);
    const int32_t c = g.componentOf(predicateTable.lookup("p"));
    EXPECT_EQ(g.componentOf(predicateTable.lookup("r")), c);
    // The third member besides p and r is the auxiliary predicate: p uses it through the
    // aggregate, it uses r, and r uses p, which closes the cycle.
    EXPECT_EQ(g.members(static_cast<uint32_t>(c)).size(), 3u);
    // The aggregate does not make p's rule recursive.
    EXPECT_EQ(numbers(g.exitRules(static_cast<uint32_t>(c))), "1");
    // Rule 0 has r in its body and rule 2 has p, both ordinary positive literals of the component.
    EXPECT_EQ(numbers(g.recursiveRules(static_cast<uint32_t>(c))), "0 2");
    // The constraint has nothing but an aggregate, so it reaches this component through r inside
    // the aggregate's conjunction.
    EXPECT_EQ(numbers(g.constraints(static_cast<uint32_t>(c))), "0");
    // The aggregate's own name is no node of the graph, only the predicates it depends on are.
    EXPECT_EQ(g.componentOf(predicateTable.lookup("#count")), -1);
}

TEST_F(DepgraphTest, ConstraintsAttachToTheirHighestComponent) {
    read("p :- q. r :- s. "
         ":- p, r. "     // components of p and r: the higher one, p's
         ":- p, e. "     // e occurs in no rule: can never hold
         ":- r, not e. " // a negated literal outside the graph is ignored
         ":- not e. "    // nothing inside the graph: attached nowhere
         ":- s, q.");
    const DEPGRAPH g = graph(PLAIN | DEPGRAPH_TAMSEL);
    // Fixes the component numbers used below: s is 0, r is 1, q is 2 and p is 3.
    EXPECT_EQ(summary(g), "{s}hs {r}hs {q}hs {p}hs");
    EXPECT_EQ(numbers(g.constraints(3)), "0");
    EXPECT_EQ(numbers(g.constraints(1)), "2");
    // Constraint 4 uses s in component 0 and q in component 2, so it is filed under 2, whatever
    // the order of its literals.
    EXPECT_EQ(numbers(g.constraints(2)), "4");
    // With all four components looked at, constraints 1 and 3 turn up in none of the lists, which
    // is what shows that they are attached nowhere.
    EXPECT_EQ(numbers(g.constraints(0)), "");
}

// The expected adjacency matrix over all predicate ids: zeros except the
// listed (from, to, count) entries.
std::string matrix(std::initializer_list<std::tuple<const char*, const char*, int>> entries) {
    // Covers the whole predicate table, not just the predicates of the program, so it must be
    // called after read(). In the Listing test that makes 14 rows and columns although the program
    // names only four predicates.
    const uint32_t n = predicateTable.size();
    std::vector<std::vector<int>> counts(n, std::vector<int>(n, 0));
    // An entry runs from the used predicate to the one that depends on it: "c :- a." is {"a", "c",
    // 1}, in a's row and c's column.
    for (const auto& [from, to, count] : entries)
        counts[predicateTable.lookup(from)][predicateTable.lookup(to)] = count;
    std::string out;
    for (const auto& row : counts) {
        for (int count : row)
            out += std::to_string(count) + " ";
        out += "\n";
    }
    // The extra newline is the blank line the listing prints between the matrix and the first
    // component.
    return out + "\n";
}

TEST_F(DepgraphTest, Listing) {
    read("a v b :- c, not d. c :- a. :- c, b.");
    std::ostringstream plain;
    // The listing numbers components from 1 while the methods count from 0. The disjunctive rule
    // is printed under both of its head components, and the constraint only under b's, the higher
    // one.
    graph(PLAIN).print(plain);
    EXPECT_EQ(plain.str(), "DEPGRAPH: (14 atoms, 3 components)\n"
                           "DEPGRAPH::isCyclic() : true\n"
                           "DEPGRAPH::isHCF() : true\n"
                           "DEPGRAPH::isStronglyHCF() : true\n"
                           "\n"
                           "a b c d \n" +
                               matrix({{"c", "a", 1}, {"c", "b", 1}, {"a", "c", 1}}) +
                               "COMPONENT 1:  hcf  strongly hcf  acyclic\n"
                               "   { d }\n"
                               "COMPONENT 2:  hcf  strongly hcf  cyclic\n"
                               "   { a , c }\n"
                               "   a v b :- c, not d.\n"
                               "   c :- a.\n"
                               "COMPONENT 3:  hcf  strongly hcf  acyclic\n"
                               "   { b }\n"
                               "   a v b :- c, not d.\n"
                               "   :- c, b.\n");

    std::ostringstream with;
    // Now a and b depend on each other through the shared head, which draws b into the component
    // of a and c, and the "not d" adds edges from d to both heads. The three lines about the whole
    // graph are absent, and the components are described by stratification and disjunction
    // instead.
    graph(WITH).print(with);
    EXPECT_EQ(with.str(), "DEPGRAPH: (14 atoms, 2 components)\n"
                          "\n"
                          "a b c d \n" +
                              matrix({{"a", "b", 1},
                                      {"b", "a", 1},
                                      {"c", "a", 1},
                                      {"c", "b", 1},
                                      {"d", "a", 1},
                                      {"d", "b", 1},
                                      {"a", "c", 1}}) +
                              "COMPONENT 1:  stratified  not disjunctive\n"
                              "   { d }\n"
                              "COMPONENT 2:  stratified  disjunctive\n"
                              "   { a , b , c }\n"
                              "   a v b :- c, not d.\n"
                              "   c :- a.\n"
                              "   :- c, b.\n");
}

// Ground graphs: atoms registered in the atom table, rules by atom number.
class GroundDepgraphTest : public DepgraphTest {
  protected:
    // Returns the atom's number, by which heads and bodies refer to it. After a reset the first
    // atom registered gets 0, as the satlike listing below shows.
    static GROUND_ATOM groundAtom(std::string_view name) {
        return atomTable.registerAtom(ATOM(name, {}));
    }
    // In a body literal the second value is the negation: {q, 1} stands for "not q" and {q, 0} for
    // q.
    static void rule(std::vector<GROUND_ATOM> head, std::vector<GROUND_LITERAL> body) {
        GROUND_BODY groundBody{std::move(body)};
        // A rule without a body is passed a null pointer rather than an empty body. The test looks
        // at groundBody because `body` has been moved from.
        groundProgram.addRule(head, groundBody.literals.empty() ? nullptr : &groundBody);
    }
    static DEPGRAPH groundGraph(unsigned flags) {
        return DEPGRAPH(groundProgram.rules, groundProgram.constraints, flags);
    }
};

// Both atoms share the head of rule 0 and depend on each other positively through rules 1 and 2,
// so the cycle runs through two atoms of one head.
TEST_F(GroundDepgraphTest, DisjunctionOnAPositiveCycleIsNotHeadCycleFree) {
    const GROUND_ATOM a = groundAtom("a"), b = groundAtom("b");
    rule({a, b}, {});
    rule({a}, {{b, 0}});
    rule({b}, {{a, 0}});
    const DEPGRAPH g = groundGraph(0);
    ASSERT_EQ(g.componentCount(), 1u);
    EXPECT_TRUE(g.cyclic(0));
    EXPECT_TRUE(g.disjunctive(0));
    EXPECT_FALSE(g.isHCF());
    EXPECT_FALSE(g.isStronglyHCF());
    EXPECT_EQ(numbers(g.exitRules(0)), "0");
    EXPECT_EQ(numbers(g.recursiveRules(0)), "1 2");

    std::ostringstream out;
    g.print(out);
    EXPECT_EQ(out.str(), "DEPGRAPH: (2 atoms, 1 components)\n"
                         "DEPGRAPH::isCyclic() : true\n"
                         "DEPGRAPH::isHCF() : false\n"
                         "DEPGRAPH::isStronglyHCF() : false\n"
                         "\n"
                         "a b \n"
                         "0 1 \n"
                         "1 0 \n"
                         "\n"
                         "COMPONENT 1:  not hcf  not strongly hcf  cyclic\n"
                         "   { a , b }\n"
                         "   a v b.\n"
                         "   a :- b.\n"
                         "   b :- a.\n");
    // print() consults this global option, so the same graph can be listed again without being
    // rebuilt.
    options.satlike = true;
    std::ostringstream satlike;
    g.print(satlike);
    // Atom numbers replace the names: the first "0 1" is the heading that read "a b" before, and
    // the next two lines are the unchanged matrix rows.
    EXPECT_NE(satlike.str().find("\n0 1 \n0 1 \n1 0 \n"), std::string::npos) << satlike.str();
    EXPECT_NE(satlike.str().find("   { 0 , 1 }\n   0 v 1.\n"), std::string::npos);
}

// A single atom forms a cyclic component when it depends on itself. Such a component stays
// head-cycle-free but does not count as strongly so.
TEST_F(GroundDepgraphTest, SelfDependencyAndNegation) {
    const GROUND_ATOM p = groundAtom("p"), q = groundAtom("q"), r = groundAtom("r");
    rule({p}, {{p, 0}, {q, 1}});
    rule({q}, {{r, 1}});
    const DEPGRAPH plain = groundGraph(0);
    // r occurs only under "not", and still forms a component of its own in a graph without
    // negation edges.
    EXPECT_EQ(plain.componentCount(), 3u);
    const auto cp = static_cast<uint32_t>(plain.componentOf(p));
    EXPECT_TRUE(plain.cyclic(cp));
    EXPECT_TRUE(plain.hcf(cp));
    EXPECT_FALSE(plain.stronglyHcf(cp));
    EXPECT_EQ(numbers(plain.recursiveRules(cp)), "0");
    EXPECT_TRUE(plain.isStratified());

    // With negation edges q must come after r, and p after q, although both uses are under "not".
    const DEPGRAPH with = groundGraph(DEPGRAPH_NEGATION_DISJUNCTION);
    EXPECT_LT(with.componentOf(r), with.componentOf(q));
    EXPECT_LT(with.componentOf(q), with.componentOf(p));
}

TEST_F(GroundDepgraphTest, AggregateDependsOnItsElements) {
    const GROUND_ATOM e = groundAtom("e"), f = groundAtom("f");
    auto* record = new AGGREGATE_ATOM();
    record->function.reset(AGGREGATEFUNCTION::create(AGGREGATE_COUNT, {}, BODY()));
    record->function->set = std::make_unique<AGGREGATE_SET>();
    // This element is what makes the aggregate depend on e; the conjunction passed to create()
    // above is empty.
    record->function->set->insert({TERM::integer(1), e});
    record->lowerGuard = TERM::integer(1);
    record->upperGuard = TERM::integer(1);
    ATOM aggregate("#count", record);
    // Yields a ground atom number for the aggregate, so that rules can use it in their bodies like
    // an ordinary atom.
    const GROUND_ATOM count = internAggregate(aggregate);
    // e :- #count{...e...}: a cycle through the aggregate; f :- not #count: none.
    rule({e}, {{count, 0}});
    rule({f}, {{count, 1}});
    const DEPGRAPH g = groundGraph(0);
    EXPECT_EQ(g.componentOf(e), g.componentOf(count));
    const auto c = static_cast<uint32_t>(g.componentOf(e));
    EXPECT_TRUE(g.cyclic(c));
    // An aggregate literal never makes its rule recursive.
    EXPECT_EQ(numbers(g.exitRules(c)), "0");
    // The graph was built with no flags, and the aggregate is still expected before f, which uses
    // it only under "not".
    EXPECT_LT(g.componentOf(count), g.componentOf(f));
}

// Builds chains of 100,000 rules, first of predicates and then of ground atoms. A walk that called
// itself once per edge would nest that deep.
TEST_F(DepgraphTest, HundredThousandLongChains) {
    constexpr uint32_t length = 100000;
    std::vector<uint32_t> predicates;
    // The bound is inclusive because 100,000 rules link 100,001 predicates, which is why length +
    // 1 recurs below.
    for (uint32_t i = 0; i <= length; ++i) {
        std::string name = "p";
        name += std::to_string(i);
        // Constructing the atom enters the name in the predicate table, and predicate() gives its
        // number.
        predicates.push_back(ATOM(name, {}).predicate());
    }
    for (uint32_t i = 0; i < length; ++i) {
        // Rule i makes predicate i + 1 depend on predicate i. The rules are appended directly,
        // without going through the reader.
        BODY body;
        body.add(LITERAL{ATOM(predicates[i], {}), false});
        program.rules.emplace_back(std::vector<ATOM>{ATOM(predicates[i + 1], {})}, std::move(body));
    }
    {
        // The block ends this graph's life before another rule is appended to program.rules, the
        // vector it was built from.
        const DEPGRAPH g = graph(TAMSEL);
        // With no cycle each predicate is its own component, and the chain leaves just one valid
        // order, so component i must hold predicate i.
        ASSERT_EQ(g.componentCount(), length + 1);
        for (uint32_t i = 0; i <= length; ++i)
            ASSERT_EQ(g.componentOf(predicates[i]), static_cast<int32_t>(i));
        EXPECT_FALSE(g.isCyclic());
    }
    // Closing the chain makes one component of every predicate.
    BODY closing;
    closing.add(LITERAL{ATOM(predicates[length], {}), false});
    program.rules.emplace_back(std::vector<ATOM>{ATOM(predicates[0], {})}, std::move(closing));
    {
        const DEPGRAPH g = graph(PLAIN);
        ASSERT_EQ(g.componentCount(), 1u);
        EXPECT_EQ(g.members(0).size(), length + 1);
        // The closing rule is the 100,001st, and now every rule has its body predicate in the
        // component of its head.
        EXPECT_EQ(g.recursiveRules(0).size(), length + 1);
    }

    std::vector<GROUND_ATOM> atoms;
    for (uint32_t i = 0; i <= length; ++i)
        atoms.push_back(
            atomTable.registerAtom(ATOM("g", std::vector<TERM>{TERM::integer(int32_t(i))})));
    for (uint32_t i = 0; i < length; ++i) {
        const GROUND_BODY body{{{atoms[i], 0}}};
        // The head is passed as a span of one atom that points into `atoms`, which is complete by
        // now and no longer reallocates.
        groundProgram.addRule({&atoms[i + 1], 1}, &body);
    }
    const DEPGRAPH g = DEPGRAPH(groundProgram.rules, {}, DEPGRAPH_NEGATION_DISJUNCTION);
    ASSERT_EQ(g.componentCount(), length + 1);
    EXPECT_LT(g.componentOf(atoms[0]), g.componentOf(atoms[length]));
}

// The two programs differ on purpose of the check: the text has two rules and the ground program
// only "a :- not b.", so the headings tell the sources apart by their counts. The 13 atoms are the
// whole predicate table, one fewer than the 14 in Listing because this text names three predicates
// instead of four.
TEST_F(GroundDepgraphTest, DependencyGraphsOutputHasFourSections) {
    read("a :- not b. b :- c.");
    const GROUND_ATOM a = groundAtom("a"), b = groundAtom("b");
    rule({a}, {{b, 1}});
    std::ostringstream out;
    printDependencyGraphs(out);
    const std::string text = out.str();
    const std::string headings[] = {
        "The nonground DG without negation and disjunction uses Tamsel's ordering.\n"
        "DG with negations and disjunctions:\n\nDEPGRAPH: (13 atoms, 3 components)\n",
        "\n\nDG without negations and disjunctions:\n\nDEPGRAPH: (13 atoms, 3 components)\n",
        "\n\nGDG with negations and disjunctions:\n\nDEPGRAPH: (2 atoms, 2 components)\n",
        "\n\nGDG without negations and disjunctions:\n\nDEPGRAPH: (2 atoms, 2 components)\n"};
    // Each search starts behind the previous match, so the headings must appear in this order, and
    // a heading cannot be matched by an earlier section.
    size_t from = 0;
    for (const std::string& heading : headings) {
        const size_t at = text.find(heading, from);
        ASSERT_NE(at, std::string::npos) << heading << "\nin\n" << text;
        from = at + heading.size();
    }
    // The last section lists the ground rule, and two blank lines close the output.
    EXPECT_TRUE(text.ends_with("   a :- not b.\n\n\n"));
}

} // namespace
} // namespace qor
