#include "monitor/mesh_node_table.hpp"

namespace pendrel::monitor {
namespace {

constexpr const char* kInference = "Inference & Execution";
constexpr const char* kCreative = "Creative & Visual Media";
constexpr const char* kVoice = "Acoustic & Voice";
constexpr const char* kCore = "Core Platform & Engineering";
constexpr const char* kAgents = "Agents & Swarm Intelligence";
constexpr const char* kMemory = "Memory & Knowledge Bus";
constexpr const char* kInfra = "Infrastructure & Operations";

MeshNodeEntry row(const char* id, const char* name, std::string subtitle, const char* category,
                  int port) {
  return {id, name, std::move(subtitle), category, "127.0.0.1:" + std::to_string(port)};
}

}  // namespace

const std::string& orchestrator_endpoint() {
  static const std::string endpoint = "vellor-orchestrator.local";
  return endpoint;
}

const std::vector<MeshNodeEntry>& mesh_node_table() {
  static const std::vector<MeshNodeEntry> table = {
      row("llm-runtime", "Local LLM Runtime", "Chat and completion models served on this machine",
          kInference, 11434),
      row("code-sandbox", "Code Execution Sandbox", "Isolated runners for generated code",
          kInference, 7880),
      row("embedding-engine", "Embedding Engine", "Text and image vectors for retrieval",
          kInference, 8066),
      row("image-studio", "Image Diffusion Studio", "Text-to-image and in-painting pipelines",
          kCreative, 7869),
      row("video-forge", "Video Synthesis Forge", "Short clip generation and interpolation",
          kCreative, 7875),
      row("node-canvas", "Node Graph Canvas", "Visual workflow editor for media pipelines",
          kCreative, 8188),
      row("upscaler", "Super-Resolution Upscaler", "Image and frame upscaling", kCreative, 7892),
      row("photo-restore", "Photo Restoration Lab", "Face repair and colourisation", kCreative,
          7864),
      row("voice-lab", "Voice Lab", "Speech recognition, synthesis and voice cloning", kVoice,
          7865),
      row(kOrchestratorId, "Mesh Orchestrator",
          "Routing gateway for every engine (" + orchestrator_endpoint() + ")", kCore, 80),
      row("dev-console", "Developer Console", "Logs, traces and API playground", kCore, 7863),
      row("agent-hub", "Agent Hub", "Long-running autonomous agents", kAgents, 9119),
      row("swarm-planner", "Swarm Planner", "Task decomposition across cooperating agents", kAgents,
          9120),
      row("tool-runner", "Tool Runner", "Sandboxed tools and function calls for agents", kAgents,
          3456),
      row("vector-store", "Vector Store", "Similarity search over embedded documents", kMemory,
          3131),
      row("knowledge-graph", "Knowledge Graph", "Entities and relations gathered from sources",
          kMemory, 3500),
      row("document-index", "Document Index", "Parsed and chunked document library", kMemory, 8001),
      row("sql-database", "SQL Database", "Relational store for platform state", kInfra, 3306),
      row("workflow-automation", "Workflow Automation", "Triggers and scheduled flows", kInfra,
          5678),
      row("model-registry", "Model Registry", "Downloaded weights and their versions", kInfra,
          7870),
      row("ops-dashboard", "Operations Dashboard", "Metrics and health of the workstation", kInfra,
          3000),
      row("mail-sandbox", "Mail Sandbox", "Local SMTP catcher and its HTTP API", kInfra, 8025),
  };
  return table;
}

}  // namespace pendrel::monitor
